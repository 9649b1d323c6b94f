#include "decoder/pixel_expand.h"

#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>

#include "cpu/cpu_features.h"
#endif

namespace decoder {

#if defined(__x86_64__)
namespace {

// Converts `groups` groups of four pixels; each 16-byte load stays inside the source
// because the caller leaves at least four source bytes after the last group's twelve.
__attribute__((target("ssse3"))) void expand_groups(const std::uint8_t* src, std::uint8_t* dst,
                                                    std::size_t groups) {
  const __m128i shuffle = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
  const __m128i alpha = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  for (std::size_t g = 0; g < groups; ++g) {
    const __m128i in = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + g * 12));
    const __m128i out = _mm_or_si128(_mm_shuffle_epi8(in, shuffle), alpha);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + g * 16), out);
  }
}

}  // namespace
#endif

void expand_pixels_scalar(const std::uint8_t* src, std::uint8_t* dst, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) std::memcpy(dst + i * 4, src + i * 3, 3);
}

void expand_pixels(const std::uint8_t* src, std::uint8_t* dst, std::size_t n) {
  const std::size_t bytes = n * 3;
  std::size_t done = 0;
#if defined(__x86_64__)
  if (bytes > 15 && cpu::features().ssse3) {
    const std::size_t groups = (bytes - 4) / 12;
    expand_groups(src, dst, groups);
    done = groups * 4;
  }
#else
  (void)bytes;  // other processors (WebAssembly) take the scalar loop
#endif
  expand_pixels_scalar(src + done * 3, dst + done * 4, n - done);
}

}  // namespace decoder
