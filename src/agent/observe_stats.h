// The statistics object of one observation: what the reply that brought the frame cost
// (its bytes, its video and control parts, the time of the exchange) and what it carried.
#pragma once

#include <cstddef>

#include <nlohmann/json.hpp>

#include "agent/clock.h"
#include "decoder/frame.h"
#include "json/reader.h"

namespace agent {

// "damage" and "reads" are copied into the statistics while their compact JSON is at most
// this long (any valid reply's are far shorter); longer ones read as null.
inline constexpr std::size_t kMaxCopiedStatBytes = 65536;

// `reply` is the read reply line of `reply_bytes` bytes, `frame` what the decoder made of
// it, `control_base` the base the request sent, `request_bytes` the request line's size
// and `elapsed` the time of the exchange.
nlohmann::json observe_stats(json::Node reply, const decoder::Frame& frame,
                             const nlohmann::json& control_base, std::size_t reply_bytes,
                             std::size_t request_bytes, Clock::Duration elapsed);

// The same in two steps, so that the reply's tree can go before the frame is decoded: the
// keys the reply gives (all but "kind" and "seq"), then those of the decoded frame.
nlohmann::json reply_stats(json::Node reply, const nlohmann::json& control_base,
                           std::size_t reply_bytes, std::size_t request_bytes,
                           Clock::Duration elapsed);
void add_frame_stats(nlohmann::json& stats, const decoder::Frame& frame);

}  // namespace agent
