// One observation of the invited window: the decoded frame (with its own copy of the RGBA
// picture), the host's id for it (the id one action may address) and the statistics of the
// reply that brought it. Returned by value by Agent::observe; the caller owns it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "decoder/frame.h"
#include "net/io_result.h"

namespace agent {

struct Observation {
  std::string frame_id;
  decoder::Frame frame;
  nlohmann::json stats;  // the fifteen statistics keys of the reply

  // {"controls", "frame", "ok": true, "stats", "window"}: copies, the observation stays.
  nlohmann::json metadata() const;
  // The picture as a PNG file (RGBA, 8 bits a channel, not interlaced).
  net::Result<std::vector<std::uint8_t>> png() const;
};

}  // namespace agent
