// A decoder together with the encoder that feeds it, and a snapshot of the decoder's
// committed state for checking that refused frames leave it untouched.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "decoder/decoder.h"
#include "json/writer.h"
#include "standin/frame_encoder.h"

namespace fixture {

struct Snapshot {
  std::uint64_t seq, width, height;
  std::string digest;
  std::vector<std::uint8_t> canvas, pixels;
  nlohmann::json window, controls;
  std::optional<std::string> lane;

  explicit Snapshot(const decoder::Decoder& d)
      : seq(d.seq()),
        width(d.width()),
        height(d.height()),
        digest(d.digest()),
        canvas(d.canvas()),
        pixels(d.pixels()),
        window(d.window()),
        controls(d.controls()),
        lane(d.input_lane()) {}

  bool operator==(const Snapshot&) const = default;
};

inline std::string line(const nlohmann::json& message) { return json::write(message); }

// Decodes `message` and, when accepted, tells the encoder. Returns the code's text.
inline std::string feed(decoder::Decoder& d, standin::FrameEncoder& enc,
                        const standin::Built& built, bool keep_pixels = true) {
  decoder::Frame frame;
  const decoder::Error e = d.decode_frame(line(built.message), keep_pixels, frame);
  if (e == decoder::Error::none) enc.accept(built);
  return std::string(decoder::code(e));
}

}  // namespace fixture
