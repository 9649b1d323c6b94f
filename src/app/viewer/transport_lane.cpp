// OrvixTransport's input lane: a second pinned TLS connection that carries input entries
// at once. Its token comes from frames that grant control of the whole desktop with
// instant input on a direct TLS endpoint; every change of token bumps laneGeneration, and
// a send whose generation is no longer current never reports success.
#include <QPointer>

#include "app/viewer/client.h"
#include "protocol/limits.h"

namespace viewer {

namespace {

bool frameOnly(const InputEntry& entry) {
  if (!entry.is_object()) return false;
  const auto kind = entry.find("kind");
  if (kind == entry.end() || !kind->is_string()) return false;
  const std::string& name = kind->get_ref<const std::string&>();
  return name == "clipRead" || name == "clipWrite" || name == "resolution";
}

// The result of a lane reply.
Status laneVerdict(const nlohmann::json& reply) {
  const ViewerError rejected = ViewerError::state(ErrorCode::input_rejected);
  if (!reply.is_object()) return rejected;
  const auto ok = reply.find("ok");
  if (ok == reply.end() || !ok->is_boolean()) return rejected;
  if (ok->get<bool>()) {
    const auto inputOk = reply.find("inputOk");
    if (inputOk == reply.end() || !inputOk->is_boolean()) return rejected;
    if (inputOk->get<bool>()) return Status();
    return ViewerError::state(ErrorCode::input_blocked);
  }
  const auto error = reply.find("error");
  if (error == reply.end() || !error->is_string()) return rejected;
  const std::string& code = error->get_ref<const std::string&>();
  if (code == "expired_frame") return ViewerError::state(ErrorCode::expired_frame);
  if (code == "busy") return ViewerError::state(ErrorCode::input_busy);
  if (code == "read_only" || code == "unauthorized")
    return ViewerError::state(ErrorCode::read_only);
  return rejected;
}

}  // namespace

QCoro::Task<Status> OrvixTransport::sendInput(std::uint64_t seq, std::vector<InputEntry> entries) {
  bool refused = laneSending_ || !inputLane_ || !form_.direct || closed_ || entries.empty() ||
                 entries.size() > kMaxEntries;
  for (const InputEntry& entry : entries) refused = refused || frameOnly(entry);
  if (refused) co_return ViewerError::state(ErrorCode::read_only);

  QPointer<OrvixTransport> self(this);
  const std::uint64_t gen = laneGeneration_;
  laneSending_ = true;
  std::unique_ptr<CancelSource> opening;
  if (!laneSocket_) opening = std::make_unique<CancelSource>();
  laneOpening_ = opening.get();

  Status result = co_await laneExchange(gen, *inputLane_, seq, std::move(entries),
                                        connection::after(settings_.laneTimeout));
  if (self) {
    if (!result && laneGeneration_ == gen) setLane(std::nullopt);
    laneSending_ = false;
    laneOpening_ = nullptr;
  }
  if (opening) opening->cancel();  // frame requests waiting for the lane go on
  if (!self) co_return ViewerError::state(ErrorCode::closed);
  co_return result;
}

QCoro::Task<Status> OrvixTransport::laneExchange(std::uint64_t gen, std::string token,
                                                 std::uint64_t seq, std::vector<InputEntry> entries,
                                                 TimeLimit deadline) {
  QPointer<OrvixTransport> self(this);
  if (!laneSocket_) {
    const std::optional<QRegularExpressionMatch>& direct = form_.direct;
    Result<SocketPtr> dialed =
        co_await dialTls(direct->captured(1), static_cast<quint16>(direct->captured(2).toUInt()),
                         direct->captured(3), deadline);
    if (!self) co_return ViewerError::state(ErrorCode::closed);
    if (!dialed) co_return dialed.error();
    if (closed_ || laneGeneration_ != gen) co_return ViewerError::state(ErrorCode::closed);
    laneSocket_ = std::move(dialed.value());
  }

  nlohmann::ordered_json request;
  request["op"] = "input";
  request["token"] = token;
  request["base"] = seq;
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (InputEntry& entry : entries) list.push_back(std::move(entry));
  request["input"] = std::move(list);
  std::string line = request.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
  line.push_back('\n');
  if (line.size() > protocol::kMaxViewerRequestBytes)
    co_return ViewerError::state(ErrorCode::request_too_large);

  // The lane's own socket: replacing or dropping it ends these waits.
  QTcpSocket* socket = laneSocket_.get();
  const CancelToken cancel(&cancel_);
  Status sent = co_await connection::writeAll(
      socket, QByteArray(line.data(), static_cast<qsizetype>(line.size())), deadline, cancel);
  if (!self) co_return ViewerError::state(ErrorCode::closed);
  if (laneGeneration_ != gen) co_return ViewerError::state(ErrorCode::input_rejected);
  if (!sent) co_return sent.error();
  Result<Packet> reply =
      co_await connection::readReply(socket, protocol::kMaxLaneReplyBytes, deadline, cancel);
  if (!self) co_return ViewerError::state(ErrorCode::closed);
  if (laneGeneration_ != gen) co_return ViewerError::state(ErrorCode::input_rejected);
  if (!reply) co_return reply.error();
  const QByteArray bytes = reply->smallReply();
  const nlohmann::json parsed =
      nlohmann::json::parse(bytes.constData(), bytes.constData() + bytes.size(), nullptr, false);
  if (parsed.is_discarded()) co_return ViewerError::format(ErrorCode::invalid_json);
  co_return laneVerdict(parsed);
}

}  // namespace viewer
