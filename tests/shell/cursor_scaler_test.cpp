#include "shell/cursor_scaler.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace shell {
namespace {

// A width × height cursor, every pixel different, in a buffer of exactly that size (so a
// read beyond it shows under the address sanitizer).
std::vector<std::uint8_t> numbered(int width, int height) {
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width * height) * 4);
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>(i / 4);
  return pixels;
}

TEST(CursorRequestTest, TakesOnlySizesAndHotSpotsInside) {
  struct Case {
    std::int32_t width, height, hotX, hotY;
    CursorRequest want;
  };
  const Case cases[] = {
      {0, 0, 5, 7, CursorRequest::clear},     {0, 5, 0, 0, CursorRequest::ignore},
      {5, 0, 0, 0, CursorRequest::ignore},    {97, 10, 0, 0, CursorRequest::ignore},
      {10, 97, 0, 0, CursorRequest::ignore},  {-1, 10, 0, 0, CursorRequest::ignore},
      {32, 32, 32, 0, CursorRequest::ignore}, {32, 32, 0, 32, CursorRequest::ignore},
      {32, 32, -1, 0, CursorRequest::ignore}, {32, 32, 31, 31, CursorRequest::build},
      {1, 1, 0, 0, CursorRequest::build},     {96, 96, 95, 95, CursorRequest::build},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(classifyCursorRequest(c.width, c.height, c.hotX, c.hotY), c.want)
        << c.width << "x" << c.height << " hot " << c.hotX << "," << c.hotY;
  }
}

TEST(CursorScalerTest, ScalesSizeAndHotSpotForTheRatio) {
  struct Case {
    double ratio;
    std::int32_t width, height, hotX, hotY;
    std::int32_t wantWidth, wantHeight, wantHotX, wantHotY;
  };
  const Case cases[] = {
      {1.0, 32, 32, 16, 16, 32, 32, 16, 16},  // keeps its size
      {1.5, 32, 32, 16, 16, 48, 48, 24, 24},  // 144 DPI
      {1.25, 17, 17, 0, 16, 21, 21, 0, 20},   // 120 DPI: 21.25 rounds down
      {1.5, 3, 5, 1, 4, 5, 8, 2, 6},          // halves round away from zero
      {1.5, 96, 96, 95, 95, 144, 144, 143, 143},
      {0.42, 3, 3, 2, 2, 1, 1, 0, 0},  // 40 DPI: the hot spot kept inside
      {0.1, 1, 1, 0, 0, 1, 1, 0, 0},   // never smaller than one pixel
  };
  for (const Case& c : cases) {
    const std::vector<std::uint8_t> source = numbered(c.width, c.height);
    const ScaledCursor out =
        scaleCursor(source.data(), c.width, c.height, c.hotX, c.hotY, dpiForRatio(c.ratio));
    EXPECT_EQ(out.width, c.wantWidth) << c.ratio << " " << c.width;
    EXPECT_EQ(out.height, c.wantHeight) << c.ratio << " " << c.height;
    EXPECT_EQ(out.hotX, c.wantHotX) << c.ratio << " " << c.width;
    EXPECT_EQ(out.hotY, c.wantHotY) << c.ratio << " " << c.height;
    EXPECT_EQ(out.pixels.size(), static_cast<std::size_t>(out.width * out.height) * 4);
  }
}

TEST(CursorScalerTest, NearestNeighbourCopiesPixelsUnchanged) {
  // 2 × 2 at 144 DPI becomes 3 × 3: target column (row) i takes source i × 2 / 3.
  const std::vector<std::uint8_t> source = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  const ScaledCursor out = scaleCursor(source.data(), 2, 2, 0, 0, 144);
  ASSERT_EQ(out.width, 3);
  const int picked[3][3] = {{0, 0, 1}, {0, 0, 1}, {2, 2, 3}};
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 3; ++x) {
      const std::size_t at = static_cast<std::size_t>(y * 3 + x) * 4;
      const std::size_t from = static_cast<std::size_t>(picked[y][x]) * 4;
      for (std::size_t b = 0; b < 4; ++b) EXPECT_EQ(out.pixels[at + b], source[from + b]);
    }
  }
}

TEST(CursorCacheTest, MatchesOnlyTheSameCursorAtTheSameDpi) {
  std::vector<std::uint8_t> pixels = numbered(4, 3);
  CursorCache cache;
  cache.remember(pixels.data(), 4, 3, 1, 2, 96);
  EXPECT_TRUE(cache.matches(pixels.data(), 4, 3, 1, 2, 96));
  EXPECT_FALSE(cache.matches(pixels.data(), 4, 3, 1, 2, 144));
  EXPECT_FALSE(cache.matches(pixels.data(), 4, 3, 0, 2, 96));
  EXPECT_FALSE(cache.matches(pixels.data(), 3, 4, 1, 2, 96));
  pixels.back() ^= 1;
  EXPECT_FALSE(cache.matches(pixels.data(), 4, 3, 1, 2, 96));
  // Rebuilding from the cache's own copy keeps it.
  cache.remember(cache.pixels(), 4, 3, 1, 2, 120);
  pixels.back() ^= 1;
  EXPECT_TRUE(cache.matches(pixels.data(), 4, 3, 1, 2, 120));
}

TEST(CursorScalerTest, MulDivRoundsHalvesAwayFromZero) {
  EXPECT_EQ(mulDiv(3, 144, 96), 5);
  EXPECT_EQ(mulDiv(-3, 144, 96), -5);
  EXPECT_EQ(mulDiv(17, 120, 96), 21);
  EXPECT_EQ(mulDiv(5, 1, 0), 0);
}

}  // namespace
}  // namespace shell
