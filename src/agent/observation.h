// One observation of the invited window: the decoded frame (its RGBA picture shared with
// the agent's decoder, copy on write: it never changes while held), the host's id for it (the id
// one action may address) and the statistics of the reply that brought it. Returned by value by
// Agent::observe; the caller owns it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "decoder/frame.h"
#include "net/io_result.h"
#include "png/strip_encoder.h"

namespace agent {

struct Observation {
  std::string frame_id;
  decoder::Frame frame;
  nlohmann::json stats;  // the fifteen statistics keys of the reply
  // The agent's PNG encoder (shared by all its observations), which reuses the strips of
  // rows that did not change since its last picture; none: png() encodes afresh.
  std::shared_ptr<png::StripEncoder> png_encoder;

  // {"controls", "frame", "ok": true, "stats", "window"}: copies, the observation stays.
  nlohmann::json metadata() const;
  // The picture as a PNG file (RGBA, 8 bits a channel, not interlaced).
  net::Result<std::vector<std::uint8_t>> png() const;
};

}  // namespace agent
