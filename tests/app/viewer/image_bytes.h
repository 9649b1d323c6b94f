// The pixels of the viewer's screen images as the decoder library writes them (R, G, B, A
// bytes, rows packed), for comparing them with a host's picture whatever the images' own
// format.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include <QImage>

namespace testhost {

inline std::vector<std::uint8_t> rgbaBytes(const QImage& image) {
  const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
  const auto row = static_cast<std::size_t>(rgba.width()) * 4;
  std::vector<std::uint8_t> out(row * static_cast<std::size_t>(rgba.height()));
  for (int y = 0; y < rgba.height(); ++y)
    std::memcpy(out.data() + static_cast<std::size_t>(y) * row, rgba.constScanLine(y), row);
  return out;
}

// `rgba` with every fourth byte 255: what an opaque image shows of it.
inline std::vector<std::uint8_t> opaque(std::vector<std::uint8_t> rgba) {
  for (std::size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
  return rgba;
}

}  // namespace testhost
