// The frames' "cursor" value, [width, height, hotX, hotY, base64 pixels], made from the
// pointer shape the X server gives (premultiplied ARGB words). The pixels are sent as
// blue, green, red, alpha bytes with straight alpha, the order the viewer's program reads.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace host {

// Shapes larger than this on either side are not sent; the viewer keeps the system cursor.
inline constexpr std::uint16_t kMaxCursorSide = 96;

// The value as JSON text, or empty when the shape is empty, too large, or `argb` does not
// hold width × height words.
std::string cursorValue(std::uint16_t width, std::uint16_t height, std::uint16_t hotX,
                        std::uint16_t hotY, std::span<const std::uint32_t> argb);

}  // namespace host
