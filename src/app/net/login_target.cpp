#include "app/net/login_target.h"

#include <QHostAddress>
#include <QRegularExpression>
#include <QStringList>

#ifndef ORVIX_RELAY_ADDRESS
#define ORVIX_RELAY_ADDRESS "127.0.0.1"
#endif
#ifndef ORVIX_RELAY_HOST
#define ORVIX_RELAY_HOST "relay.velmora.local"
#endif

namespace connection {

bool isDeviceId(const QString& text) {
  static const QRegularExpression pattern(QStringLiteral("^[1-9][0-9]{8}\\z"));
  return pattern.match(text).hasMatch();
}

std::optional<RelayLink> relayMatch(const QString& text) {
  static const QRegularExpression pattern(
      QStringLiteral("^orvix\\+relay://([1-9][0-9]{8})#([a-f0-9]{64})\\.([a-f0-9]{64})\\z"));
  const QRegularExpressionMatch match = pattern.match(text);
  if (!match.hasMatch()) return std::nullopt;
  return RelayLink{match.captured(1), match.captured(2), match.captured(3)};
}

namespace {

// An IPv4 address in its canonical dotted form, as a number.
std::optional<quint32> canonicalIpv4(const QString& text) {
  QHostAddress address;
  if (!address.setAddress(text) || address.protocol() != QAbstractSocket::IPv4Protocol) {
    return std::nullopt;
  }
  if (address.toString() != text) return std::nullopt;
  return address.toIPv4Address();
}

bool loginRange(quint32 address) {
  const quint32 a = address >> 24;
  const quint32 b = (address >> 16) & 0xFF;
  return a == 10 || (a == 192 && b == 168) || (a == 172 && b >= 16 && b <= 31) ||
         (a == 100 && b >= 64 && b <= 127) || a == 127;
}

}  // namespace

std::optional<QString> loginTarget(const QString& typed) {
  QString compact = typed;
  compact.remove(QLatin1Char(' '));
  if (isDeviceId(compact)) return compact;
  const QStringList parts = typed.split(QLatin1Char(':'));
  if (parts.size() == 1) return loginTarget(typed + QStringLiteral(":21118"));
  if (parts.size() != 2) return std::nullopt;
  const std::optional<quint32> address = canonicalIpv4(parts[0]);
  if (!address || !loginRange(*address)) return std::nullopt;
  bool ok = false;
  const int port = parts[1].toInt(&ok);
  if (!ok || port < 1 || port > 65535 || QString::number(port) != parts[1]) return std::nullopt;
  return typed;
}

RelayEndpoint defaultRelay() {
  RelayEndpoint relay;
  relay.address = QHostAddress(QStringLiteral(ORVIX_RELAY_ADDRESS)).toIPv4Address();
  relay.host = QStringLiteral(ORVIX_RELAY_HOST);
  return relay;
}

QString groupCode(const QString& text, int size) {
  if (size < 1) return text;
  QStringList groups;
  for (qsizetype at = 0; at < text.size(); at += size) groups.push_back(text.mid(at, size));
  return groups.join(QLatin1Char(' '));
}

QString safetyCode(const QString& fingerprint) {
  return groupCode(fingerprint.left(16).toUpper(), 4);
}

}  // namespace connection
