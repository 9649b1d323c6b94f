// OrvixTransport: frame requests over the stream forms and the loopback HTTP form.
#include "app/viewer/client.h"

#include <cerrno>

#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslSocket>
#include <QUrl>

#include "app/net/tls_pin.h"
#include "protocol/alpn.h"
#include "protocol/limits.h"

namespace viewer {

namespace {

ViewerError closedError() { return ViewerError::state(ErrorCode::closed); }

// The state error for a short reply with "ok" false.
ErrorCode remoteCode(const nlohmann::json& reply) {
  const auto error = reply.find("error");
  if (error == reply.end() || !error->is_string()) return ErrorCode::remote_error;
  const std::string& code = error->get_ref<const std::string&>();
  if (code == "unauthorized" || code == "forbidden" || code == "invalid_token" ||
      code == "auth_failed") {
    return ErrorCode::unauthorized;
  }
  if (code == "busy") return ErrorCode::busy;
  if (code == "unavailable") return ErrorCode::unavailable;
  if (code == "capture_failed") return ErrorCode::capture_failed;
  if (code == "window_changed" || code == "window_unavailable") return ErrorCode::window_changed;
  return ErrorCode::remote_error;
}

// Compact JSON, never throwing (text that is not UTF-8 is replaced).
std::string compact(const nlohmann::ordered_json& value) {
  return value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

// Aborts the reply and deletes it from the event loop however the request ends.
struct ReplyOwner {
  QPointer<QNetworkReply> reply;
  ~ReplyOwner() {
    if (!reply) return;
    if (!reply->isFinished()) reply->abort();
    reply->deleteLater();
  }
};

ViewerError httpFailure(const QNetworkReply& reply) {
  switch (reply.error()) {
    case QNetworkReply::ConnectionRefusedError:
      return ViewerError::socket(ErrorCode::connection_refused, ECONNREFUSED);
    case QNetworkReply::RemoteHostClosedError:
      return ViewerError::socket(ErrorCode::session_closed);
    case QNetworkReply::TimeoutError:
      return ViewerError::timeout();
    case QNetworkReply::OperationCanceledError:
      return closedError();
    default:
      return ViewerError::http(ErrorCode::http_failed);
  }
}

}  // namespace

OrvixTransport::OrvixTransport(TransportSettings settings, QObject* parent)
    : QObject(parent),
      settings_(std::move(settings)),
      endpoint_(connection::endpoint()),
      form_(formOf(endpoint_)) {}

OrvixTransport::EndpointForm OrvixTransport::formOf(const QString& endpoint) {
  EndpointForm form;
  form.valid = connection::validEndpoint(endpoint);
  form.relay = connection::relayMatch(endpoint);
  form.direct = connection::tlsAddress(endpoint);
  form.secure = form.relay.has_value() || form.direct.has_value();
  form.http = endpoint.startsWith(QLatin1String("http://"));
  if (form.relay) {
    form.token = form.relay->token.toStdString();
  } else if (form.direct) {
    form.token = form.direct->captured(4).toStdString();
  } else {
    form.token = QUrl(endpoint).fragment(QUrl::FullyEncoded).toStdString();
  }
  return form;
}

OrvixTransport::~OrvixTransport() { close(); }

ViewerError OrvixTransport::failed(ViewerError error) {
  disconnect();
  return error;
}

QCoro::Task<Result<DecodedFrame>> OrvixTransport::read(std::optional<std::uint64_t> base,
                                                       std::vector<InputEntry> entries) {
  QPointer<OrvixTransport> self(this);
  if (laneOpening_) {
    Waiter waiter({}, CancelToken(&cancel_));  // close ends it
    waiter.on(laneOpening_.data(), &CancelSource::cancelled);
    co_await waiter.wait();
    if (!self) co_return closedError();
  }
  const bool secure = form_.secure;
  if (!entries.empty() && (!secure || entries.size() > kMaxEntries || !socketTls_ || !socket_ ||
                           !base || base != controlSeq_)) {
    co_return ViewerError::state(ErrorCode::read_only);
  }
  controlSeq_.reset();
  if (!form_.valid) co_return ViewerError::state(ErrorCode::invalid_endpoint);
  if (closed_) co_return closedError();

  const TimeLimit deadline = connection::after(settings_.timeout);
  Result<Packet> packet;
  if (form_.http) {
    nlohmann::ordered_json body;
    body["op"] = "live";
    body["base"] = base ? nlohmann::ordered_json(*base) : nlohmann::ordered_json(nullptr);
    const std::string text = compact(body);
    packet = co_await post(QByteArray(text.data(), static_cast<qsizetype>(text.size())), deadline);
  } else {
    packet = co_await stream(base, entries, deadline);
  }
  if (!self) co_return closedError();
  if (!packet) co_return failed(packet.error());
  if (closed_) co_return failed(closedError());
  co_return finish(std::move(packet.value()), base, secure);
}

Result<DecodedFrame> OrvixTransport::finish(Packet packet, std::optional<std::uint64_t> base,
                                            bool secure) {
  if (packet.length() <= protocol::kMaxShortReplyBytes) {
    const QByteArray bytes = packet.smallReply();
    const nlohmann::json reply =
        nlohmann::json::parse(bytes.constData(), bytes.constData() + bytes.size(), nullptr, false);
    if (reply.is_discarded()) return failed(ViewerError::format(ErrorCode::invalid_json));
    if (reply.is_object()) {
      const auto ok = reply.find("ok");
      if (ok != reply.end() && ok->is_boolean() && !ok->get<bool>()) {
        return failed(ViewerError::state(remoteCode(reply)));
      }
    }
  }
  if (!binding_) {
    Result<std::unique_ptr<DecoderBinding>> made = DecoderBinding::make();
    if (!made) return failed(made.error());
    binding_ = std::move(made.value());
  }
  if (!base) binding_->reset();
  Result<DecodedFrame> frame = binding_->apply(packet, secure);
  if (!frame) return failed(frame.error());
  if (frame->control && frame->desktop && frame->instant && form_.direct) {
    setLane(binding_->inputLane());
  } else {
    setLane(std::nullopt);
  }
  followAllowed_ = frame->copyOut && frame->control && frame->desktop;
  if (frame->control) controlSeq_ = frame->seq;
  return frame;
}

QCoro::Task<Result<SocketPtr>> OrvixTransport::dialTls(QString address, quint16 port, QString pin,
                                                       TimeLimit deadline) {
  const CancelToken token(&cancel_);
  Result<int> fd = co_await connection::connectTcp(QHostAddress(address).toIPv4Address(), port,
                                                   Limits{deadline, {}}, token);
  if (!fd) co_return fd.error();
  Result<TlsSocketPtr> adopted = connection::adoptTls(fd.value());
  if (!adopted) co_return adopted.error();
  TlsSocketPtr socket = std::move(adopted.value());
  TlsParams params;
  for (const std::string_view name : protocol::kViewerProtocols) {
    params.protocols.push_back(QByteArray(name.data(), static_cast<qsizetype>(name.size())));
  }
  params.pin = pin;
  Status secured = co_await connection::handshake(socket.get(), params, deadline, token);
  if (!secured) co_return secured.error();
  socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
  co_return SocketPtr(socket.release());
}

QCoro::Task<Result<Packet>> OrvixTransport::stream(std::optional<std::uint64_t> base,
                                                   const std::vector<InputEntry>& entries,
                                                   TimeLimit deadline) {
  QPointer<OrvixTransport> self(this);
  const std::optional<connection::RelayLink>& relay = form_.relay;
  const std::optional<QRegularExpressionMatch>& direct = form_.direct;

  if (!socket_) {
    const std::uint64_t gen = generation_;
    Result<SocketPtr> dialed;
    dialing_ = true;
    if (relay) {
      connection::DialOptions options;
      options.relay = settings_.relay;
      options.limits = settings_.dialLimits;
      options.token = CancelToken(&cancel_);
      options.deadline = deadline;
      Result<TlsSocketPtr> opened =
          co_await connection::openViewerSocket(relay->deviceId, relay->pin, options);
      if (opened) {
        dialed = SocketPtr(opened.value().release());
      } else {
        dialed = opened.error();
      }
    } else if (direct) {
      dialed =
          co_await dialTls(direct->captured(1), static_cast<quint16>(direct->captured(2).toUInt()),
                           direct->captured(3), deadline);
    } else {
      const CancelToken cancel(&cancel_);
      Result<int> fd = co_await connection::connectTcp(
          QHostAddress(QHostAddress::LocalHost).toIPv4Address(),
          static_cast<quint16>(QUrl(endpoint_).port()),
          Limits{deadline, connection::after(std::chrono::milliseconds(8000))}, cancel);
      if (fd) {
        dialed = connection::adoptPlain(fd.value());
      } else {
        dialed = fd.error();
      }
    }
    if (!self) co_return closedError();  // a new connection is destroyed with `dialed`
    if (gen == generation_) dialing_ = false;
    if (!dialed) co_return dialed.error();
    if (closed_ || gen != generation_) co_return closedError();
    socket_ = std::move(dialed.value());
    socketTls_ = relay.has_value() || direct.has_value();
  }

  nlohmann::ordered_json request;
  request["op"] = "live";
  request["base"] = base ? nlohmann::ordered_json(*base) : nlohmann::ordered_json(nullptr);
  if ((relay || direct) && base && binding_ && binding_->soundModes()) {
    request["sound"] = binding_->audioOpen() ? "delta" : "mute";
  }
  if (!entries.empty()) {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const InputEntry& entry : entries) list.push_back(entry);
    request["input"] = std::move(list);
  }
  if (quality_ != 0 && base && socketTls_) request["quality"] = quality_;
  if (followCopies_ && followAllowed_ && base && socketTls_) request["follow"] = true;
  request["token"] = form_.token;
  std::string line = compact(request);
  line.push_back('\n');
  if (line.size() > protocol::kMaxViewerRequestBytes)
    co_return ViewerError::state(ErrorCode::request_too_large);

  const CancelToken cancel(&cancel_);
  Status sent = co_await connection::writeAll(
      socket_.get(), QByteArray(line.data(), static_cast<qsizetype>(line.size())), deadline,
      cancel);
  if (!self) co_return closedError();
  if (!sent) co_return sent.error();
  // The host is at work now: the time until its reply arrives is free for copying.
  if (base && binding_) binding_->catchUp();
  co_return co_await connection::readReply(socket_.get(), protocol::kMaxFrameMessageBytes, deadline,
                                           cancel);
}

QCoro::Task<Result<Packet>> OrvixTransport::post(QByteArray body, TimeLimit deadline) {
  QPointer<OrvixTransport> self(this);
  const QUrl url(endpoint_);
  const QString fragment = url.fragment(QUrl::FullyEncoded);
  if (url.scheme() != QLatin1String("http") || url.host() != QLatin1String("127.0.0.1") ||
      !url.userInfo().isEmpty() || fragment.isEmpty()) {
    co_return ViewerError::state(ErrorCode::loopback_url_required);
  }
  if (!http_) {
    http_ = std::make_unique<QNetworkAccessManager>();
    http_->setProxy(QNetworkProxy(QNetworkProxy::NoProxy));
  }
  QUrl target = url;
  target.setPath(QStringLiteral("/frame"));
  target.setQuery(QString());
  target.setFragment(QString());
  QNetworkRequest request(target);
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                       QNetworkRequest::ManualRedirectPolicy);
  request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
  request.setRawHeader(QByteArrayLiteral("X-Orvix"), fragment.toUtf8());
  request.setHeader(QNetworkRequest::ContentTypeHeader,
                    QByteArrayLiteral("application/json; charset=utf-8"));
  QPointer<QNetworkReply> reply(http_->post(request, body));
  httpReply_ = reply;
  const ReplyOwner owner{reply};
  const CancelToken cancel(&cancel_);
  Packet packet;
  for (;;) {
    if (!self || !reply || !cancel.live()) co_return closedError();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid()) {
      const int code = status.toInt();
      if (code == 401 || code == 403) co_return ViewerError::state(ErrorCode::unauthorized);
      if (code != 200) co_return ViewerError::http(ErrorCode::http_status, code);
      const QByteArray chunk = reply->readAll();
      if (packet.length() + static_cast<std::size_t>(chunk.size()) >
          protocol::kMaxFrameMessageBytes) {
        co_return ViewerError::format(ErrorCode::input_too_large);
      }
      if (Status added = packet.add(chunk); !added) co_return added.error();
      if (reply->isFinished() && reply->bytesAvailable() == 0) {
        if (reply->error() != QNetworkReply::NoError) co_return httpFailure(*reply);
        co_return packet;
      }
    } else if (reply->isFinished()) {
      co_return httpFailure(*reply);
    }
    Waiter waiter(deadline, cancel);
    waiter.on(reply.data(), &QIODevice::readyRead)
        .on(reply.data(), &QNetworkReply::finished)
        .on(reply.data(), &QNetworkReply::metaDataChanged);
    const Woken why = co_await waiter.wait();
    if (why == Woken::timeout) co_return ViewerError::timeout();
    if (why == Woken::cancelled) co_return closedError();
  }
}

void OrvixTransport::setLane(std::optional<std::string> token) {
  if (token == inputLane_) return;
  ++laneGeneration_;
  laneSocket_.reset();
  inputLane_ = std::move(token);
}

void OrvixTransport::disconnect() {
  setLane(std::nullopt);
  followAllowed_ = false;
  ++generation_;
  dialing_ = false;
  cancel_.cancel();
  socket_.reset();
  socketTls_ = false;
  if (httpReply_ && !httpReply_->isFinished()) httpReply_->abort();
  if (http_) http_.release()->deleteLater();
}

void OrvixTransport::reset() {
  setLane(std::nullopt);
  controlSeq_.reset();
  if (binding_) binding_->reset();
  // A dial still running belongs to a session that is over: end it, so that a retry
  // never runs beside it (a relay allows one join per device).
  if (dialing_) disconnect();
}

void OrvixTransport::close() {
  closed_ = true;
  disconnect();
  reset();
  // Every request and dial still waiting ends now, not on a later event-loop turn: a
  // transport that goes (or a program that ends) leaves none of them suspended.
  cancel_.end();
}

bool OrvixTransport::startAudio() { return binding_ ? binding_->startAudio() : false; }

void OrvixTransport::stopAudio() {
  if (binding_) binding_->stopAudio();
}

}  // namespace viewer
