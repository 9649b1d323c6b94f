#include "app/viewer/pixel_order.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// Every length around the vector widths, at every alignment of the target a pixel can have:
// each pixel comes out as B, G, R, 255, and nothing beside the range is touched.
TEST(PixelOrder, SwapsRedAndBlueAndMakesEveryPixelOpaque) {
  std::vector<std::uint8_t> src(80 * 4);
  for (std::size_t i = 0; i < src.size(); ++i) src[i] = static_cast<std::uint8_t>(i * 7 + 3);
  for (std::size_t n = 0; n <= 72; ++n) {
    for (std::size_t shift = 0; shift < 8; ++shift) {
      std::vector<std::uint8_t> fast((n + 16) * 4, 0xEE);
      std::vector<std::uint8_t> slow = fast;
      viewer::rgbaToRgb32(src.data(), fast.data() + shift * 4, n);
      viewer::rgbaToRgb32Scalar(src.data(), slow.data() + shift * 4, n);
      ASSERT_EQ(fast, slow) << n << " pixels at " << shift;
      for (std::size_t i = 0; i < n; ++i) {
        const std::uint8_t* p = &slow[(shift + i) * 4];
        ASSERT_EQ(p[0], src[i * 4 + 2]);
        ASSERT_EQ(p[1], src[i * 4 + 1]);
        ASSERT_EQ(p[2], src[i * 4]);
        ASSERT_EQ(p[3], 255);
      }
      ASSERT_EQ(slow[shift * 4 + n * 4], 0xEE);
      if (shift > 0) {
        ASSERT_EQ(slow[shift * 4 - 1], 0xEE);
      }
    }
  }
}

}  // namespace
