// The byte order of the screen's images. The decoder library writes R, G, B, A; Qt's
// native opaque format (QImage::Format_RGB32, what window surfaces hold) keeps B, G, R and a
// fourth byte of 255 in memory, which painting copies without converting a pixel.
#pragma once

#include <cstddef>
#include <cstdint>

namespace viewer {

// Writes the n pixels at `src` (R, G, B, A bytes) to `dst` as B, G, R, 255. The ranges
// must not overlap. 32 bytes at a time when the processor has AVX2, else 16 with SSSE3.
void rgbaToRgb32(const std::uint8_t* src, std::uint8_t* dst, std::size_t n);

// The one-by-one path alone (for tests comparing both paths).
void rgbaToRgb32Scalar(const std::uint8_t* src, std::uint8_t* dst, std::size_t n);

}  // namespace viewer
