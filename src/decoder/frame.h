// A decoded frame as callers receive it: the picture (in agent mode), what it shows, and
// the side data the sharing side sent with it. Returned by value; the caller owns it. The
// window and control list are shared with the decoder that produced them (immutable).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace decoder {

using SharedJson = std::shared_ptr<const nlohmann::json>;

struct Frame {
  std::vector<std::uint8_t> pixels;  // RGBA, width × height × 4, only with keep_pixels
  std::string kind;                  // "full", "same" or "patch"
  std::uint64_t seq = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::string title;
  SharedJson window;
  SharedJson controls;
  nlohmann::json cursor;                         // array of five, empty array, or null
  nlohmann::json display_modes;                  // object or null
  std::optional<std::vector<std::uint8_t>> pcm;  // 16-bit signed little-endian samples
  std::optional<std::string> copied;
  std::optional<std::string> clip_text;
  bool desktop = false;
  bool control = false;
  bool instant = false;
  bool ime = false;
  bool clipboard = false;
  bool copy_out = false;
  bool sound_modes = false;
  std::optional<bool> input_ok;
};

}  // namespace decoder
