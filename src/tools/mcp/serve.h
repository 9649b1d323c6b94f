// The MCP server loop: JSON-RPC 2.0 messages, one per line, read from a buffered input;
// at most one response line per message, in request order, each written and flushed at
// once; nothing else goes to the output. Tool calls run on the session's one agent.
//
// handle_line() is the whole protocol for one line (parsing, validation, the initialize
// states, dispatch) with no I/O of its own; serve() adds the line reading and writing.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "agent/agent.h"
#include "net/buffered_reader.h"
#include "net/io_result.h"

namespace mcp {

inline constexpr std::size_t kMaxRequestLine = 1'048'576;  // line feed included
inline constexpr const char* kServerName = "Velmora Remote";
inline constexpr const char* kServerVersion = "0.4.0";

// What the loop keeps between lines. The agent is lent for the session's lifetime.
struct Session {
  explicit Session(agent::Agent& a) : agent(a), invited(a.invited()) {}

  agent::Agent& agent;
  bool invited;                      // the agent holds an invitation token
  bool initialize_answered = false;  // an "initialize" got its result
  bool initialized = false;          // "notifications/initialized" after that
};

// One request line (its line feed, if any, is white space) → the response as compact
// JSON without the line feed, or nothing for a valid notification.
std::optional<std::string> handle_line(Session& session, std::string_view line);

// Serves `input` until it ends at a line boundary (success). Stops with the failure of a
// read (invalid UTF-8 included), "incomplete or oversized MCP request" for a line without
// a line feed, or the failure of a write to `output_fd`. The agent is dropped on return,
// which closes its connection.
net::Status serve(agent::Agent agent, net::BufferedReader& input, int output_fd);

}  // namespace mcp
