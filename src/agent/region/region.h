// Rectangles of the observed image and pixel changes inside them.
//
// A Region is the part of the decoded picture (origin at its top-left pixel) that waits and
// template searches look at. `parse` turns a caller's "region" (or "template") value into a
// rectangle checked against the current image size; `contains` tells whether a control's
// centre lies in a rectangle; `changes` counts and bounds the pixels that differ between two
// canvases inside a rectangle.
//
// Canvases are the decoder's RGB canvas: 3 bytes a pixel (red, green, blue), rows of
// width × 3 bytes, top row first, no padding. Nothing here keeps a reference to its inputs.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include <nlohmann/json.hpp>

namespace region {

struct ChangeCount;

struct Region {
  std::uint64_t x = 0;
  std::uint64_t y = 0;
  std::uint64_t w = 0;
  std::uint64_t h = 0;

  bool operator==(const Region&) const = default;

  // `value` is the JSON value of the key, or nullptr when the key is absent (the whole
  // image). Accepted: absent, "left", "right", "top", "bottom" (the right and bottom halves
  // take the extra column or row of an odd size) and an array of exactly four unsigned
  // integers [x, y, w, h]. The result is never empty and lies inside a width × height
  // image; anything else (null included) gives nothing.
  static std::optional<Region> parse(const nlohmann::json* value, std::uint64_t width,
                                     std::uint64_t height);

  // True when the centre of `control`'s "rect" lies in `region`. Both "rect"s ([x, y, w, h]
  // in host coordinates, the window's giving the image origin) must be arrays of four
  // integers within signed 64 bits, and the control's w and h must be positive; otherwise
  // false. Never overflows, whatever the values.
  static bool contains(const Region& region, const nlohmann::json& control,
                       const nlohmann::json& window);

  // Pixels inside `region` whose three bytes differ between `base` and `current`, both
  // canvases of a picture `width` pixels wide. Equal rows cost one memcmp. A region that
  // reaches past the width or past the end of either canvas is a programming error and
  // aborts.
  static ChangeCount changes(const Region& region, std::span<const std::uint8_t> base,
                             std::span<const std::uint8_t> current, std::uint64_t width);
};

struct ChangeCount {
  std::uint64_t count = 0;
  std::optional<Region> rect;  // bounding box of the changed pixels; absent when count is 0

  bool operator==(const ChangeCount&) const = default;
};

}  // namespace region
