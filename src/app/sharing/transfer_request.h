// How the file transfer screens reach the host library's file service: one synchronous
// request of an operation ("addresses", "send", "receive", "save", "poll", "cancel") with
// its arguments, answered by a JSON object or by a failure of the request path itself.
// The application passes its native request entry for the file service; tests pass a
// fake that scripts each reply. UI thread only.
#pragma once

#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "result/result.h"

namespace sharing {

// The request did not get a reply object (no input buffer, no reply, a reply that is not
// a JSON object, the library missing); `code` is a lower_snake_case text.
struct FileRequestError {
  std::string code;
};

// A reply object, whatever its "ok" or "phase" says, or the request's failure.
using FileReply = result::Result<nlohmann::json, FileRequestError>;

// Sends {"op": op, ...args} (op first, then args in their order) and returns the reply.
// `args` may hold secrets (an invitation); the callee keeps no copy of them.
using FileRequest =
    std::function<FileReply(const std::string& op, const nlohmann::ordered_json& args)>;

}  // namespace sharing
