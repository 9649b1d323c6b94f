// The X screen's pixels (32-bit little endian: blue, green, red, unused) turned into the
// frame encoder's RGB bytes (red, green, blue, packed).
#pragma once

#include <cstddef>
#include <cstdint>

namespace host {

// Writes the n pixels at `bgrx` to `rgb` as 3 bytes each. The ranges must not overlap.
// 8 pixels at a time when the processor has AVX2, else 4 with SSSE3.
void bgrxToRgb(const std::uint8_t* bgrx, std::size_t n, std::uint8_t* rgb);

// The one-by-one path alone (for tests comparing both paths).
void bgrxToRgbScalar(const std::uint8_t* bgrx, std::size_t n, std::uint8_t* rgb);

}  // namespace host
