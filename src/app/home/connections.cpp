#include "app/home/connections.h"

#include <QHostAddress>
#include <QRegularExpression>
#include <QUrl>
#include <nlohmann/json.hpp>

#include "app/home/local_files.h"
#include "app/net/login_target.h"

namespace home {
namespace {

// The canonical dotted form of an IPv4 address, exactly as given.
bool canonicalIpv4(const QString& text) {
  QHostAddress address;
  if (!address.setAddress(text) || address.protocol() != QAbstractSocket::IPv4Protocol) {
    return false;
  }
  return address.toString() == text;
}

bool plainPort(const QString& text) {
  bool ok = false;
  const int port = text.toInt(&ok);
  return ok && port >= 1 && port <= 65535 && QString::number(port) == text;
}

}  // namespace

Connections Connections::local() {
  auto folder = velmoraFolder();
  if (!folder) return Connections();
  return Connections(*folder + "/hosts.json");
}

Connections::Connections(std::optional<std::string> file) : file_(std::move(file)) {}

bool Connections::validEntry(const QString& text) {
  if (connection::isDeviceId(text)) return true;
  if (canonicalIpv4(text)) return true;
  const QStringList parts = text.split(QLatin1Char(':'));
  return parts.size() == 2 && canonicalIpv4(parts[0]) && plainPort(parts[1]);
}

std::optional<QString> Connections::keyFor(const QString& invitation) {
  if (auto relay = connection::relayMatch(invitation)) return relay->deviceId;
  const QLatin1String scheme("orvix+tls://");
  if (!invitation.startsWith(scheme)) return std::nullopt;
  // The authority as written (a URL parser would rewrite "010.0.0.5" as another address).
  QString authority = invitation.mid(scheme.size());
  static const QRegularExpression authorityEnd(QStringLiteral("[/?#]"));
  static const QRegularExpression portDigits(QStringLiteral("^[0-9]{1,9}$"));
  const auto end = authority.indexOf(authorityEnd);
  if (end >= 0) authority.truncate(end);
  if (authority.contains(QLatin1Char('@')) || !QUrl(invitation, QUrl::StrictMode).isValid()) {
    return std::nullopt;
  }
  const auto colon = authority.lastIndexOf(QLatin1Char(':'));
  if (colon < 0) return std::nullopt;
  const QString portText = authority.mid(colon + 1);
  if (!portDigits.match(portText).hasMatch()) return std::nullopt;
  const QString candidate =
      authority.left(colon) + QLatin1Char(':') + QString::number(portText.toInt());
  if (!validEntry(candidate)) return std::nullopt;
  return candidate;
}

void Connections::load() {
  if (!file_) return;
  std::string bytes;
  if (readSmallFile(*file_, kMaxFileBytes, bytes) != FileStatus::ok) return;
  const auto parsed = nlohmann::json::parse(bytes, nullptr, /*allow_exceptions=*/false);
  if (!parsed.is_array()) return;
  QStringList keys;
  for (const auto& element : parsed) {
    if (!element.is_string()) continue;
    const QString key = QString::fromStdString(element.get<std::string>());
    if (validEntry(key) && !keys.contains(key)) keys.append(key);
    if (keys.size() == kMaxKeys) break;
  }
  keys_.append(keys);
}

void Connections::remember(const QString& invitation) {
  const auto key = keyFor(invitation);
  if (!key) return;
  const auto colon = key->indexOf(QLatin1Char(':'));
  if (colon >= 0) keys_.removeAll(key->left(colon));
  keys_.removeAll(*key);
  keys_.prepend(*key);
  invites_[*key] = invitation;
  while (keys_.size() > kMaxKeys) invites_.erase(keys_.takeLast());
  save();
}

void Connections::forget(const QString& key) {
  keys_.removeAll(key);
  invites_.erase(key);
  save();
}

void Connections::expire(const QString& invitation) {
  if (const auto key = keyFor(invitation)) invites_.erase(*key);
}

std::optional<QString> Connections::invite(const QString& key) const {
  const auto found = invites_.find(key);
  if (found == invites_.end()) return std::nullopt;
  return found->second;
}

void Connections::save() {
  if (!file_) return;
  nlohmann::json keys = nlohmann::json::array();
  for (const QString& key : keys_) keys.push_back(key.toStdString());
  replaceFile(*file_, keys.dump());  // a failure keeps the list in memory; the next save retries
}

}  // namespace home
