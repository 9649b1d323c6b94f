// One request of a JSON-line session, run on one agent: the checks that belong to the
// session's own request forms, then the agent call that serves the op.
//
// Refusals (a request the session or the agent will not carry out) are answered as
// {"error": code, "ok": false} objects; only a failure of an agent operation (a closed
// session, a transport or observation failure) is returned as a failure.
#pragma once

#include <nlohmann/json.hpp>

#include "agent/agent.h"
#include "net/io_result.h"

namespace cli {

// `request` is any JSON value (a non-object is answered "invalid_command").
net::Result<nlohmann::json> command(agent::Agent& agent, nlohmann::json request);

}  // namespace cli
