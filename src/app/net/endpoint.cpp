#include "app/net/endpoint.h"

#include <cstdlib>

#include <QRegularExpression>
#include <QStringList>
#include <QUrl>

#include "app/net/login_target.h"

namespace connection {

namespace {

std::optional<QString>& endpointSlot() {
  static std::optional<QString> slot;
  return slot;
}

// A port written without sign or leading zero, 1 to 65535.
bool portInRange(const QString& text) {
  bool ok = false;
  const int port = text.toInt(&ok);
  return ok && port >= 1 && port <= 65535;
}

}  // namespace

QString endpointFromEnvironment() {
  if (const char* socket = std::getenv("ORVIX_SOCKET")) return QString::fromUtf8(socket);
  if (const char* url = std::getenv("ORVIX_URL")) return QString::fromUtf8(url);
  return {};
}

QString endpoint() {
  auto& slot = endpointSlot();
  if (!slot) slot = endpointFromEnvironment();
  return *slot;
}

void setEndpoint(const QString& text) { endpointSlot() = text; }

// Patterns end in \z: a final line feed never passes for the end of the text.
std::optional<QRegularExpressionMatch> tlsAddress(const QString& text) {
  static const QRegularExpression pattern(QStringLiteral(
      "^orvix\\+tls://((?:[0-9]{1,3}\\.){3}[0-9]{1,3}):([1-9][0-9]{0,4})#([0-9a-f]{64})\\."
      "([0-9a-f]{64})\\z"));
  QRegularExpressionMatch match = pattern.match(text);
  if (!match.hasMatch()) return std::nullopt;
  const QStringList parts = match.captured(1).split(QLatin1Char('.'));
  for (qsizetype i = 0; i < parts.size(); ++i) {
    const QString& part = parts[i];
    if (part.size() > 1 && part.startsWith(QLatin1Char('0'))) return std::nullopt;
    const int value = part.toInt();
    if (value > 255) return std::nullopt;
    if (i == 0 && (value < 1 || value > 223)) return std::nullopt;
  }
  if (!portInRange(match.captured(2))) return std::nullopt;
  return match;
}

std::optional<QRegularExpressionMatch> loopbackAddress(const QString& text) {
  static const QRegularExpression pattern(
      QStringLiteral("^orvix://127\\.0\\.0\\.1:([1-9][0-9]{0,4})#[a-fA-F0-9]{64}\\z"));
  QRegularExpressionMatch match = pattern.match(text);
  if (!match.hasMatch() || !portInRange(match.captured(1))) return std::nullopt;
  return match;
}

bool loopbackHttp(const QString& text) {
  static const QString prefix = QStringLiteral("http://127.0.0.1:");
  if (!text.startsWith(prefix)) return false;
  // The port as written: digits up to the path, query or fragment, no leading zero.
  static const QRegularExpression port(QStringLiteral("^([1-9][0-9]{0,4})(?:[/?#]|$)"));
  const QRegularExpressionMatch written = port.match(QStringView(text).mid(prefix.size()));
  if (!written.hasMatch() || !portInRange(written.captured(1))) return false;
  const QUrl url(text, QUrl::StrictMode);
  if (!url.isValid() || url.scheme() != QLatin1String("http")) return false;
  if (url.host() != QLatin1String("127.0.0.1")) return false;
  if (url.port() < 1 || url.port() > 65535) return false;
  if (!url.userInfo().isEmpty()) return false;
  return !url.fragment(QUrl::FullyEncoded).isEmpty();
}

bool validEndpoint(const QString& text) {
  if (relayMatch(text)) return true;
  if (text.startsWith(QLatin1String("orvix+tls://"))) return tlsAddress(text).has_value();
  if (loopbackAddress(text)) return true;
  return loopbackHttp(text);
}

}  // namespace connection
