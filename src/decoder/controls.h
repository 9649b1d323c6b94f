// Control lists and control deltas: a frame may describe its window's controls as a delta
// against the list of the previous frame instead of the whole list.
#pragma once

#include <cstddef>
#include <cstdint>

#include <nlohmann/json.hpp>

#include "decoder/error.h"
#include "json/reader.h"
#include "protocol/limits.h"

namespace decoder {

inline constexpr std::size_t kMaxControls = protocol::kMaxControls;

// Applies `delta` (a "control_delta" value) to `previous` (the stored list), expecting
// the delta's base to be `expected_base`. On success `out` is the new list; on failure
// the code is "resync_required" or "invalid_control_delta" and `out` is untouched.
Error apply_controls(const nlohmann::json& previous, json::Node delta, std::uint64_t expected_base,
                     nlohmann::json& out);

}  // namespace decoder
