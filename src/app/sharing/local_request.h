// One request through a host request entry (vl_settings, vl_file).
//
// The request is the object {"op": op, ...args in their order}, as compact UTF-8 JSON of
// L bytes. The entry hands out an input buffer of L bytes (mode 0), the bytes are written
// straight into it, and the entry runs it (mode 1); from then on the buffer is the
// library's and is never freed here. The reply is read as strict UTF-8 JSON that must be
// an object and is then freed (mode 2) whether it was good or not. "ok" is not judged
// here: each caller does that.
//
// A request may hold a password: no copy of the request bytes stays in this process's
// memory after the call (the encoder's scratch space is wiped too).
#pragma once

#include <string_view>

#include <nlohmann/json.hpp>

#include "app/sharing/host_entries.h"
#include "app/sharing/host_reply.h"

namespace sharing {

// Fails with a load failure (entry missing), "invalid" (no input buffer), "transfer" (no
// reply), or the reply's format failure.
HostResult<nlohmann::json> nativeRequest(
    HostEntries& entries, RequestEntry entry, std::string_view op,
    const nlohmann::ordered_json& args = nlohmann::ordered_json::object());

}  // namespace sharing
