// The JSON-line session: one request object per input line, one compact reply line per
// request, flushed before the next line is read. Ends at the end of the input or on the
// line "quit"; a line that is not JSON is served as the request null.
#pragma once

#include <functional>

#include <nlohmann/json.hpp>

#include "agent/agent.h"
#include "net/buffered_reader.h"
#include "net/io_result.h"
#include "tools/cli/line_sink.h"

namespace cli {

// Serves one request; a failure ends the session.
using Dispatch = std::function<net::Result<nlohmann::json>(nlohmann::json)>;

// Reads lines of any length from `input` (a carriage return before the line feed is
// dropped). Returns success at the end of input or "quit"; otherwise the first read,
// dispatch or write failure, after the replies written so far.
net::Status session(net::BufferedReader& input, const Dispatch& dispatch, LineSink& out);

// The one-target session: every request goes to command() on `agent`.
net::Status session(net::BufferedReader& input, agent::Agent& agent, LineSink& out);

// `value` as one compact line with its line feed.
std::string reply_line(const nlohmann::json& value);

}  // namespace cli
