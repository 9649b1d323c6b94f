#include "app/viewer/pixel_order.h"

#include <cstring>

#include <immintrin.h>

#include "cpu/cpu_features.h"

namespace viewer {

namespace {

constexpr std::uint32_t kOpaque = 0xFF000000u;

// Returns the pixels done (a multiple of 8); `dst` is 32-byte aligned.
__attribute__((target("avx2"))) std::size_t swapAvx2(const std::uint8_t* src, std::uint8_t* dst,
                                                     std::size_t n) {
  const __m256i order = _mm256_setr_epi8(2, 1, 0, 3, 6, 5, 4, 7, 10, 9, 8, 11, 14, 13, 12, 15, 2, 1,
                                         0, 3, 6, 5, 4, 7, 10, 9, 8, 11, 14, 13, 12, 15);
  const __m256i alpha = _mm256_set1_epi32(static_cast<int>(kOpaque));
  std::size_t i = 0;
  // Four loads ahead of their stores keep more of the row in flight.
  for (; i + 32 <= n; i += 32) {
    __m256i v[4];
    for (std::size_t k = 0; k < 4; ++k)
      v[k] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + (i + 8 * k) * 4));
    for (std::size_t k = 0; k < 4; ++k) {
      _mm256_store_si256(reinterpret_cast<__m256i*>(dst + (i + 8 * k) * 4),
                         _mm256_or_si256(_mm256_shuffle_epi8(v[k], order), alpha));
    }
  }
  for (; i + 8 <= n; i += 8) {
    const __m256i in = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i * 4));
    _mm256_store_si256(reinterpret_cast<__m256i*>(dst + i * 4),
                       _mm256_or_si256(_mm256_shuffle_epi8(in, order), alpha));
  }
  return i;
}

// Returns the pixels done (a multiple of 4).
__attribute__((target("ssse3"))) std::size_t swapSsse3(const std::uint8_t* src, std::uint8_t* dst,
                                                       std::size_t n) {
  const __m128i order = _mm_setr_epi8(2, 1, 0, 3, 6, 5, 4, 7, 10, 9, 8, 11, 14, 13, 12, 15);
  const __m128i alpha = _mm_set1_epi32(static_cast<int>(kOpaque));
  std::size_t i = 0;
  for (; i + 4 <= n; i += 4) {
    const __m128i in = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i * 4));
    const __m128i out = _mm_or_si128(_mm_shuffle_epi8(in, order), alpha);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i * 4), out);
  }
  return i;
}

}  // namespace

void rgbaToRgb32Scalar(const std::uint8_t* src, std::uint8_t* dst, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    std::uint32_t p;
    std::memcpy(&p, src + i * 4, 4);
    const std::uint32_t q = ((p & 0xFFu) << 16) | (p & 0xFF00u) | ((p >> 16) & 0xFFu) | kOpaque;
    std::memcpy(dst + i * 4, &q, 4);
  }
}

void rgbaToRgb32(const std::uint8_t* src, std::uint8_t* dst, std::size_t n) {
  static const cpu::Features& has = cpu::features();
  // The first pixels one by one up to a 32-byte boundary of `dst` (a pixel's image row
  // starts 4-aligned): stores that straddle cache lines cost twice.
  std::size_t head = ((32 - (reinterpret_cast<std::uintptr_t>(dst) & 31)) & 31) / 4;
  if (head > n) head = n;
  rgbaToRgb32Scalar(src, dst, head);
  std::size_t done = head;
  if (has.avx2)
    done += swapAvx2(src + done * 4, dst + done * 4, n - done);
  else if (has.ssse3)
    done += swapSsse3(src + done * 4, dst + done * 4, n - done);
  rgbaToRgb32Scalar(src + done * 4, dst + done * 4, n - done);
}

}  // namespace viewer
