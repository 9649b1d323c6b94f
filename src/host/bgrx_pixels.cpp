#include "host/bgrx_pixels.h"

#include <immintrin.h>

#include "cpu/cpu_features.h"

namespace host {

namespace {

// Returns the pixels done (a multiple of 8). Each 32-byte store writes 8 bytes past the 24
// it fills, so the loop stops while those still fall inside `rgb`.
__attribute__((target("avx2"))) std::size_t packAvx2(const std::uint8_t* bgrx, std::size_t n,
                                                     std::uint8_t* rgb) {
  // Within each 128-bit lane: 4 pixels to 12 bytes, the last 4 bytes unused.
  const __m256i order = _mm256_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1, 2,
                                         1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1);
  // The lanes' 12 bytes (3 dwords each) side by side.
  const __m256i join = _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 3, 7);
  std::size_t i = 0;
  for (; i + 11 <= n; i += 8) {
    const __m256i in = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bgrx + i * 4));
    const __m256i packed = _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(in, order), join);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(rgb + i * 3), packed);
  }
  return i;
}

// Returns the pixels done (a multiple of 4); each 16-byte store writes 4 bytes past its 12.
__attribute__((target("ssse3"))) std::size_t packSsse3(const std::uint8_t* bgrx, std::size_t n,
                                                       std::uint8_t* rgb) {
  const __m128i order = _mm_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1);
  std::size_t i = 0;
  for (; i + 6 <= n; i += 4) {
    const __m128i in = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bgrx + i * 4));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(rgb + i * 3), _mm_shuffle_epi8(in, order));
  }
  return i;
}

}  // namespace

void bgrxToRgbScalar(const std::uint8_t* bgrx, std::size_t n, std::uint8_t* rgb) {
  for (std::size_t i = 0; i < n; ++i) {
    rgb[3 * i] = bgrx[4 * i + 2];
    rgb[3 * i + 1] = bgrx[4 * i + 1];
    rgb[3 * i + 2] = bgrx[4 * i];
  }
}

void bgrxToRgb(const std::uint8_t* bgrx, std::size_t n, std::uint8_t* rgb) {
  static const cpu::Features& has = cpu::features();
  std::size_t done = 0;
  if (has.avx2) done = packAvx2(bgrx, n, rgb);
  if (has.ssse3) done += packSsse3(bgrx + done * 4, n - done, rgb + done * 3);
  bgrxToRgbScalar(bgrx + done * 4, n - done, rgb + done * 3);
}

}  // namespace host
