// The dialler behind openViewerSocket, the fingerprint probe and the password login.
#include <string.h>  // explicit_bzero

#include <QElapsedTimer>
#include <QPointer>
#include <QRegularExpression>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslSocket>
#include <nlohmann/json.hpp>

#include "app/net/password_login.h"
#include "app/net/socket_io.h"
#include "app/net/tls_pin.h"
#include "json/writer.h"
#include "protocol/alpn.h"
#include "protocol/limits.h"

namespace connection {

namespace {

constexpr qsizetype kUpgradeLimit = protocol::kMaxRelayUpgradeBytes;
constexpr qsizetype kJoinLimit = 16;
constexpr qsizetype kLoginReplyLimit = protocol::kMaxLoginReplyBytes;

// Whether a failed relay attempt is worth another: the relay or the device may be busy a
// moment, a connection may drop; a refusal, a bad certificate or a failed TLS handshake
// stays what it is.
bool retryable(const ViewerError& error) {
  switch (error.kind) {
    case ErrorKind::socket:
    case ErrorKind::timeout:
      return true;
    case ErrorKind::state:
      return error.code == ErrorCode::offline || error.code == ErrorCode::unavailable;
    case ErrorKind::format:
    case ErrorKind::tls:
    case ErrorKind::http:
    case ErrorKind::other:
      return false;
  }
  return false;
}

bool ascii(const QByteArray& bytes) {
  for (const char c : bytes) {
    if (static_cast<unsigned char>(c) > 127) return false;
  }
  return true;
}

// Overwrites the bytes of a buffer that held a secret.
void wipe(QByteArray& bytes) {
  if (bytes.isEmpty()) return;
  explicit_bzero(bytes.data(), static_cast<std::size_t>(bytes.size()));
  bytes.clear();
}
void wipe(std::string& text) {
  if (!text.empty()) explicit_bzero(text.data(), text.size());
  text.clear();
}

QByteArray upgradeRequest(const QString& host) {
  return QByteArrayLiteral("GET /vl1 HTTP/1.1\r\nHost: ") + host.toUtf8() +
         QByteArrayLiteral("\r\nConnection: Upgrade\r\nUpgrade: velmora\r\n\r\n");
}

// Reads one short ASCII line of at most `limit` bytes including its LF (the result has no
// LF). With `join`, first reads the relay's upgrade reply and sends the join line.
QCoro::Task<Result<QString>> line(QTcpSocket* socket, qsizetype limit, std::optional<QString> join,
                                  const DialOptions& options) {
  const TimeLimit deadline = earlier(options.deadline, after(options.limits.line));
  QByteArray buffer;
  bool upgrade = join.has_value();
  for (;;) {
    Result<QByteArray> chunk = co_await nextChunk(socket, deadline, options.token);
    if (!chunk) {
      const ViewerError& error = chunk.error();
      if (error.isState(ErrorCode::closed)) co_return error;
      if (error.kind == ErrorKind::timeout) co_return ViewerError::timeout();
      if (error.is(ErrorKind::socket, ErrorCode::session_closed))
        co_return ViewerError::state(ErrorCode::unavailable);
      co_return error;
    }
    if (!ascii(chunk.value())) co_return ViewerError::state(ErrorCode::invalid_reply);
    buffer += chunk.value();
    if (buffer.size() > (upgrade ? kUpgradeLimit : limit)) {
      co_return ViewerError::state(ErrorCode::invalid_reply);
    }
    if (upgrade) {
      static const QByteArray kEnd = QByteArrayLiteral("\r\n\r\n");
      if (!buffer.contains(kEnd)) continue;
      if (!buffer.startsWith("HTTP/1.1 101 ") || !buffer.endsWith(kEnd)) {
        co_return ViewerError::state(ErrorCode::offline);
      }
      buffer.clear();
      upgrade = false;
      const QByteArray joinLine = QByteArrayLiteral("VL1 JOIN ") + join->toLatin1() + '\n';
      Status sent = co_await writeAll(socket, joinLine, deadline, options.token);
      if (!sent) co_return sent.error();
      continue;
    }
    const qsizetype feed = buffer.indexOf('\n');
    if (feed < 0) continue;
    if (feed != buffer.size() - 1) co_return ViewerError::state(ErrorCode::invalid_reply);
    co_return QString::fromLatin1(buffer.left(feed));
  }
}

// One attempt of openViewerSocket.
QCoro::Task<Result<TlsSocketPtr>> dial(QString target, std::optional<QString> pin,
                                       const DialOptions& options) {
  const bool relay = isDeviceId(target);
  quint32 address = options.relay.address;
  quint16 port = options.relay.port;
  if (!relay) {
    const auto colon = target.lastIndexOf(QLatin1Char(':'));
    address = QHostAddress(target.left(colon)).toIPv4Address();
    port = static_cast<quint16>(target.mid(colon + 1).toUInt());
  }
  const auto connectLimit = relay ? options.limits.relayConnect : options.limits.lanConnect;
  Result<int> fd = co_await connectTcp(address, port, Limits{options.deadline, after(connectLimit)},
                                       options.token);
  if (!fd) co_return fd.error();
  Result<TlsSocketPtr> adopted = adoptTls(fd.value());
  if (!adopted) co_return adopted.error();
  TlsSocketPtr socket = std::move(adopted.value());
  socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);

  if (relay) {
    Status sent =
        co_await writeAll(socket.get(), upgradeRequest(options.relay.host),
                          earlier(options.deadline, after(options.limits.line)), options.token);
    if (!sent) co_return sent.error();
    Result<QString> joined = co_await line(socket.get(), kJoinLimit, target, options);
    if (!joined) co_return joined.error();
    if (joined.value() != QLatin1String("OK")) co_return ViewerError::state(ErrorCode::offline);
  }

  TlsParams params;
  const QByteArray relayProtocol(protocol::kRelayViewerProtocol.data(),
                                 static_cast<qsizetype>(protocol::kRelayViewerProtocol.size()));
  params.protocols = {relayProtocol};
  params.pin = pin;
  const TimeLimit limit = earlier(options.deadline, after(options.limits.handshake));
  Status secured = co_await handshake(socket.get(), params, limit, options.token);
  if (!secured) co_return secured.error();
  if (socket->sslConfiguration().nextNegotiatedProtocol() != relayProtocol) {
    co_return ViewerError::state(ErrorCode::invalid_protocol);
  }
  co_return std::move(socket);
}

}  // namespace

QCoro::Task<Result<TlsSocketPtr>> openViewerSocket(QString target, std::optional<QString> pin,
                                                   DialOptions options) {
  if (loginTarget(target) != target) co_return ViewerError::state(ErrorCode::invalid_endpoint);
  QElapsedTimer stopwatch;
  stopwatch.start();
  for (int retries = 0;; ++retries) {
    if (!options.token.live()) co_return ViewerError::state(ErrorCode::closed);
    Result<TlsSocketPtr> attempt = co_await dial(target, pin, options);
    if (attempt) co_return std::move(attempt);
    const ViewerError& error = attempt.error();
    const bool again = retryable(error) && retries < options.limits.maxRetries &&
                       stopwatch.elapsed() <= options.limits.retryWindow.count() &&
                       isDeviceId(target) &&
                       !(options.deadline && SteadyClock::now() >= *options.deadline);
    if (!again) co_return std::move(attempt);
    const auto wait = options.limits.firstRetry * (1 << retries);
    Waiter pause(earlier(options.deadline, after(wait)), options.token);
    const Woken why = co_await pause.wait();
    if (why == Woken::cancelled || !options.token.live()) {
      co_return ViewerError::state(ErrorCode::closed);
    }
    if (options.deadline && SteadyClock::now() >= *options.deadline) {
      co_return ViewerError::timeout();
    }
  }
}

QCoro::Task<Result<QString>> probeFingerprint(QString target, DialOptions options) {
  Result<TlsSocketPtr> socket = co_await openViewerSocket(target, std::nullopt, options);
  if (!socket) co_return socket.error();
  co_return fingerprint(socket.value()->peerCertificate());
}

QCoro::Task<Result<QString>> passwordLogin(QString target, QString pin, QString password,
                                           DialOptions options) {
  if (password.isEmpty() || password.toUcs4().size() > 128) {
    co_return ViewerError::state(ErrorCode::bad_password);
  }
  static const QRegularExpression pinPattern(QStringLiteral("^[a-f0-9]{64}\\z"));
  if (!pinPattern.match(pin).hasMatch()) co_return ViewerError::state(ErrorCode::tls_mismatch);
  Result<TlsSocketPtr> opened = co_await openViewerSocket(target, pin, options);
  if (!opened) co_return opened.error();
  TlsSocketPtr socket = std::move(opened.value());

  // {"op":"login","password":...} built in buffers reserved up front (no reallocation
  // leaves a copy behind), sent, then wiped.
  QByteArray secret = password.toUtf8();
  std::string request;
  request.reserve(static_cast<std::size_t>(secret.size()) * 6 + 40);
  request += R"({"op":"login","password":)";
  json::write_text(std::string_view(secret.constData(), static_cast<std::size_t>(secret.size())),
                   request);
  request += "}\n";
  wipe(secret);
  QByteArray bytes(request.data(), static_cast<qsizetype>(request.size()));
  wipe(request);
  const TimeLimit deadline = earlier(options.deadline, after(options.limits.line));
  Status sent = co_await writeAll(socket.get(), bytes, deadline, options.token);
  wipe(bytes);
  if (!sent) co_return sent.error();

  Result<QString> reply = co_await line(socket.get(), kLoginReplyLimit, std::nullopt, options);
  if (!reply) co_return reply.error();
  const nlohmann::json parsed = nlohmann::json::parse(reply.value().toStdString(), nullptr, false);
  if (parsed.is_discarded()) co_return ViewerError::format(ErrorCode::invalid_json);
  if (parsed.is_object()) {
    const auto ok = parsed.find("ok");
    if (ok != parsed.end() && ok->is_boolean() && ok->get<bool>()) {
      const auto token = parsed.find("token");
      static const QRegularExpression tokenPattern(QStringLiteral("^[a-f0-9]{64}\\z"));
      if (token == parsed.end() || !token->is_string() ||
          !tokenPattern.match(QString::fromStdString(token->get<std::string>())).hasMatch()) {
        co_return ViewerError::state(ErrorCode::invalid_reply);
      }
      const QString scheme =
          isDeviceId(target) ? QStringLiteral("orvix+relay://") : QStringLiteral("orvix+tls://");
      co_return scheme + target + QLatin1Char('#') + pin + QLatin1Char('.') +
          QString::fromStdString(token->get<std::string>());
    }
    const auto error = parsed.find("error");
    if (error != parsed.end() && error->is_string() &&
        error->get<std::string>() == "rate_limited") {
      co_return ViewerError::state(ErrorCode::rate_limited);
    }
  }
  co_return ViewerError::state(ErrorCode::bad_password);
}

}  // namespace connection
