// Expansion of RGB row segments into the RGBA output picture (fourth byte 255).
#pragma once

#include <cstddef>
#include <cstdint>

namespace decoder {

// Writes the n pixels of `src` (n × 3 bytes) into `dst` (n × 4 bytes). Groups of four
// pixels are shuffled 16 bytes at a time when the processor has SSSE3 and set every fourth
// byte to 255; the pixels left over are copied one by one and keep the fourth byte `dst`
// already holds (255 in the decoder's output, which is only ever filled with 255).
void expand_pixels(const std::uint8_t* src, std::uint8_t* dst, std::size_t n);

// The one-by-one path alone (for tests comparing both paths).
void expand_pixels_scalar(const std::uint8_t* src, std::uint8_t* dst, std::size_t n);

}  // namespace decoder
