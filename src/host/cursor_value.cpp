/*
 * Turns a premultiplied pointer shape into the JSON array text for frames: it checks the shape,
 * undoes the premultiplication pixel by pixel into a byte buffer, then writes the numbers and the
 * base64 text.
 */
#include "host/cursor_value.h"

#include <algorithm>
#include <vector>

#include "base64/base64.h"

namespace host {

namespace {

// One premultiplied channel back to straight alpha, rounded.
std::uint8_t straight(std::uint32_t channel, std::uint32_t alpha) {
  // `alpha` must not be 0, as it divides. Channel 64 at alpha 128 gives (16320 + 64) / 128 = 128;
  // the cap catches a channel larger than its alpha.
  return static_cast<std::uint8_t>(
      std::min<std::uint32_t>(255, (channel * 255 + alpha / 2) / alpha));
}

}  // namespace

std::string cursorValue(std::uint16_t width, std::uint16_t height, std::uint16_t hotX,
                        std::uint16_t hotY, std::span<const std::uint32_t> argb) {
  if (width == 0 || height == 0 || width > kMaxCursorSide || height > kMaxCursorSide) return {};
  if (argb.size() != std::size_t{width} * height || hotX >= width || hotY >= height) return {};
  std::vector<std::uint8_t> bgra(argb.size() * 4);
  for (std::size_t i = 0; i < argb.size(); ++i) {
    const std::uint32_t p = argb[i];
    const std::uint32_t a = p >> 24;
    std::uint8_t* out = &bgra[i * 4];
    if (a == 0) continue;  // fully transparent: all four bytes stay zero
    out[0] = straight(p & 0xFF, a);
    out[1] = straight((p >> 8) & 0xFF, a);
    out[2] = straight((p >> 16) & 0xFF, a);
    out[3] = static_cast<std::uint8_t>(a);
  }
  std::string value = '[' + std::to_string(width) + ',' + std::to_string(height) + ',' +
                      std::to_string(hotX) + ',' + std::to_string(hotY) + ",\"";
  base64::encode(bgra, value);
  value += "\"]";
  return value;
}

}  // namespace host
