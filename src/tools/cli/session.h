// The JSON-line session: one request object per input line, one compact reply line per
// request, flushed before the next line is read. Ends at the end of the input or on the
// line "quit"; a line that is not JSON is served as the request null.
//
// Lines are read a piece at a time (RequestLines): a request reaches the dispatcher as the
// parts of it that the ops read (RequestParser), and a line of more than kMaxLineBytes is
// never held: it is answered {"error": "invalid_command", "ok": false} and the session goes
// on.
#pragma once

#include <functional>

#include <nlohmann/json.hpp>

#include "agent/agent.h"
#include "net/channel.h"
#include "net/io_result.h"
#include "tools/cli/line_sink.h"
#include "tools/cli/targets.h"

namespace cli {

// Serves one request; a failure ends the session.
using Dispatch = std::function<net::Result<nlohmann::json>(nlohmann::json)>;
// Called before an oversized line is answered (the multi-target form releases its
// current target, as for any refused request).
using OnOversized = std::function<void()>;

// Reads the requests from `input` (a carriage return before the line feed is dropped).
// Returns success at the end of input or "quit"; otherwise the first read, dispatch or
// write failure, after the replies written so far.
net::Status session(net::ByteSource& input, const Dispatch& dispatch, LineSink& out,
                    const OnOversized& oversized = {});

// The one-target session: every request goes to command() on `agent`.
net::Status session(net::ByteSource& input, agent::Agent& agent, LineSink& out);
// The multi-target session: every request goes to `targets`; an oversized line releases
// the current target like any refused request.
net::Status session(net::ByteSource& input, Targets& targets, LineSink& out);

// `value` as one compact line with its line feed.
std::string reply_line(const nlohmann::json& value);

}  // namespace cli
