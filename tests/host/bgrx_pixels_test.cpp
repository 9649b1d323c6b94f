// The screen's pixel order into RGB: the vector paths against the one-by-one path, at every
// length around their block sizes and at unaligned starts.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "host/bgrx_pixels.h"

namespace {

TEST(BgrxPixels, VectorPathsMatchThePixelByPixelPath) {
  std::vector<std::uint8_t> bgrx(4 * 80 + 3);
  for (std::size_t i = 0; i < bgrx.size(); ++i) bgrx[i] = static_cast<std::uint8_t>(i * 37 + 11);
  for (std::size_t offset = 0; offset < 4; ++offset) {
    for (std::size_t n = 0; n <= 80; ++n) {
      // One guard byte past the end shows a store that runs over.
      std::vector<std::uint8_t> fast(3 * n + 1 + offset, 0xEE), slow(3 * n + 1 + offset, 0xEE);
      host::bgrxToRgb(bgrx.data() + offset, n, fast.data() + offset);
      host::bgrxToRgbScalar(bgrx.data() + offset, n, slow.data() + offset);
      ASSERT_EQ(fast, slow) << "n " << n << " offset " << offset;
      ASSERT_EQ(fast.back(), 0xEE);
    }
  }
  const std::uint8_t pixel[4] = {1, 2, 3, 4};
  std::uint8_t rgb[3];
  host::bgrxToRgb(pixel, 1, rgb);
  EXPECT_EQ(rgb[0], 3);
  EXPECT_EQ(rgb[1], 2);
  EXPECT_EQ(rgb[2], 1);
}

}  // namespace
