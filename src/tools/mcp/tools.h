// The MCP tools: the table that "tools/list" returns and what one "tools/call" does with the
// session's agent. Every outcome of a call is a tool result object, never a JSON-RPC error:
// server-side argument checks and agent failures become error results ("isError" true),
// agent values (refusals with "ok" false included) become structured results.
#pragma once

#include <nlohmann/json.hpp>

#include "agent/agent.h"
#include "net/io_result.h"

namespace mcp {

// {"tools": [...]}: the ten tools in table order, built afresh on every call. An invited
// session lists seven: the three window tools are left out (they stay callable).
nlohmann::json tools(bool invited);

// Runs the tool that `params` names ("name", "arguments"; null when absent) on `agent`.
nlohmann::json call(agent::Agent& agent, const nlohmann::json& params);

// {"content": [text item with the compact form of `value`], "structuredContent": value}.
nlohmann::json structured(nlohmann::json value);

// {"content": [text item with the error's message], "isError": true}.
nlohmann::json handle(net::IoError error);

}  // namespace mcp
