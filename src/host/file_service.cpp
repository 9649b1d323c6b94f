/*
 * Turns one request text into one reply text and holds at most one transfer, a sender or a
 * receiver, between requests. answer() parses the text, matches it by name and exact shape, and
 * acts with the mutex held to the end, so a slow start keeps other requests waiting. A request
 * that matches no branch falls through to a refusal with invalid.
 */
#include "host/file_service.h"

#include <initializer_list>

#include "host/file_invite.h"
#include "json/writer.h"

namespace host {

namespace {

using Json = nlohmann::json;

// Whether `request` holds only "op" and `keys`, each of the given kind.
bool shaped(const Json& request,
            std::initializer_list<std::pair<const char*, Json::value_t>> keys) {
  // The one added is for op. With the counts equal and each listed key found, no stray member can
  // be left: a save with dir and one key more has 3 members against 2 and is refused.
  if (request.size() != keys.size() + 1) return false;
  for (const auto& [key, kind] : keys) {
    const auto it = request.find(key);
    if (it == request.end() || it->type() != kind) return false;
  }
  return true;
}

std::string failure(TransferError e) { return statusReply(failedStatus(e)); }

}  // namespace

FileService::~FileService() {
  std::lock_guard lock(mutex_);
  sender_.reset();
  receiver_.reset();
}

bool FileService::runningLocked() {
  // An ended transfer stays in place, so polls go on reporting its outcome until a cancel or the
  // next start drops it.
  const auto running = [](const FileStatus& s) { return s.phase != "done" && s.phase != "error"; };
  return (sender_ && running(sender_->status())) || (receiver_ && running(receiver_->status()));
}

std::string FileService::answer(std::string_view text) {
  const auto request = objectOf(text);
  const auto op = request ? request->find("op") : Json::const_iterator();
  if (!request || op == request->end() || !op->is_string()) return failure(TransferError::invalid);
  const std::string name = op->get<std::string>();
  using K = Json::value_t;
  std::lock_guard lock(mutex_);

  if (name == "addresses" && shaped(*request, {})) {
    return json::write(
        Json{{"ips", options_.addresses ? options_.addresses() : std::vector<std::string>()},
             {"ok", true}});
  }
  if (name == "cancel" && shaped(*request, {})) {
    sender_.reset();
    receiver_.reset();
    return R"({"ok":true})";
  }
  if (name == "poll" && shaped(*request, {})) {
    if (sender_) return statusReply(sender_->status());
    if (receiver_) return statusReply(receiver_->status());
    return failure(TransferError::idle);
  }
  if (name == "save" && shaped(*request, {{"dir", K::string}})) {
    if (!receiver_) return failure(TransferError::invalid);
    return statusReply(receiver_->save((*request)["dir"].get<std::string>()));
  }
  const bool send =
      name == "send" &&
      shaped(*request, {{"path", K::string}, {"ip", K::string}, {"priority", K::boolean}});
  const bool receive = name == "receive" && shaped(*request, {{"invite", K::string}});
  if (!send && !receive) return failure(TransferError::invalid);
  if (runningLocked()) return failure(TransferError::busy);
  // Only an ended transfer can be here. It goes before the new request's values are examined, so
  // after a send with a bad address its outcome is lost and a poll answers idle.
  sender_.reset();
  receiver_.reset();
  if (send) {
    const auto ipv4 = parseListenIpv4((*request)["ip"].get<std::string>());
    if (!ipv4) return failure(TransferError::invalid);
    auto started = FileSender::start((*request)["path"].get<std::string>(), *ipv4,
                                     (*request)["priority"].get<bool>(), options_.send);
    if (!started) return failure(started.error());
    sender_ = std::move(started.value());
    return statusReply(sender_->status());
  }
  auto started = FileReceiver::start((*request)["invite"].get<std::string>(), options_.dialer,
                                     options_.receive);
  if (!started) return failure(started.error());
  receiver_ = std::move(started.value());
  return statusReply(receiver_->status());
}

}  // namespace host
