/*
 * Exercises the seeded painters, the partial repaint, the rectangle copy and the RGBA conversion
 * on small images kept as three bytes per pixel, row after row. Expected results come from a copy
 * taken before the change or from a second run with the same seed, so no stored images are needed.
 * Each test builds its own pictures and shares no state with the others.
 */
#include "standin/picture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using standin::Picture;
using standin::Rect;

// Every pixel differs from its neighbours, so a copy from a wrong place shows.
Picture numbered(std::uint32_t w, std::uint32_t h) {
  Picture p{w, h, std::vector<std::uint8_t>(std::size_t{w} * h * 3)};
  // The product alone would repeat every 256 bytes; the quotient breaks that. Byte 0 is 0, while
  // byte 256 is 1792 + 1, which wraps to 1.
  for (std::size_t i = 0; i < p.rgb.size(); ++i)
    p.rgb[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
  return p;
}

TEST(Picture, GeneratorsAreDeterministicAndSeedDependent) {
  for (auto make : {&Picture::screen, &Picture::noise}) {
    const Picture a = make(131, 77, 5);
    EXPECT_EQ(a.width, 131u);
    EXPECT_EQ(a.height, 77u);
    EXPECT_EQ(a.rgb.size(), 131u * 77u * 3u);
    EXPECT_EQ(a.rgb, make(131, 77, 5).rgb);
    EXPECT_NE(a.rgb, make(131, 77, 6).rgb);
  }
  // Degenerate sizes paint nothing and do not crash.
  EXPECT_EQ(Picture::screen(1, 1, 3).rgb.size(), 3u);
  EXPECT_TRUE(Picture::noise(0, 5, 3).rgb.empty());
}

TEST(Picture, ScribbleRepaintsOnlyItsRectangle) {
  Picture p = Picture::screen(200, 120, 1);
  const Picture before = p;
  const Rect r{150, 100, 80, 40};  // runs past the right and bottom edges
  p.scribble(r, 9);
  bool changed = false;
  for (std::uint32_t y = 0; y < p.height; ++y) {
    for (std::uint32_t x = 0; x < p.width; ++x) {
      const std::size_t i = (std::size_t{y} * p.width + x) * 3;
      // The lower bounds are enough because the rectangle reaches past both edges: 150 + 80 is
      // over 200 and 100 + 40 is over 120. A smaller rectangle would need upper bounds too.
      const bool in = x >= r.x && y >= r.y;
      const bool same = p.rgb[i] == before.rgb[i] && p.rgb[i + 1] == before.rgb[i + 1] &&
                        p.rgb[i + 2] == before.rgb[i + 2];
      if (!in) {
        ASSERT_TRUE(same) << x << "," << y;
      }
      changed = changed || !same;
    }
  }
  // Without this, a scribble that painted nothing would pass the loop.
  EXPECT_TRUE(changed);
  Picture again = before;
  again.scribble(r, 9);
  EXPECT_EQ(again.rgb, p.rgb);
}

struct CopyCase {
  const char* name;
  std::uint32_t sx, sy, dx, dy, w, h;
  bool ok;
};

TEST(Picture, CopyRectMovesThePictureAsItWas) {
  // All cases run on a 30 by 20 picture. The refused ones go just over: 23 + 8 is 31 columns, 13 +
  // 8 is 21 rows. With the huge coordinate, 0xFFFFFFFF + 2 wraps to 1 in 32 bits, so a bounds
  // check by plain addition would let it through.
  const CopyCase cases[] = {
      {"down right, overlapping", 2, 3, 5, 6, 20, 12, true},
      {"up left, overlapping", 5, 6, 2, 3, 20, 12, true},
      {"same rows, right", 0, 4, 3, 4, 25, 10, true},
      {"same rows, left", 3, 4, 0, 4, 25, 10, true},
      {"down, same columns", 4, 0, 4, 1, 10, 19, true},
      {"disjoint", 0, 0, 20, 10, 8, 8, true},
      {"whole picture onto itself", 0, 0, 0, 0, 30, 20, true},
      {"source past the edge", 23, 0, 0, 0, 8, 8, false},
      {"destination past the edge", 0, 0, 0, 13, 8, 8, false},
      {"zero width", 0, 0, 1, 1, 0, 5, false},
      {"huge coordinates", 0xFFFFFFFF, 0, 0, 0, 2, 2, false},
  };
  for (const CopyCase& c : cases) {
    const Picture before = numbered(30, 20);
    Picture expected = before;
    if (c.ok) {
      for (std::uint32_t y = 0; y < c.h; ++y) {
        for (std::uint32_t x = 0; x < c.w * 3; ++x) {
          // Reads from the untouched picture, so overlapping rows cannot feed already copied bytes
          // back in.
          expected.rgb[((c.dy + y) * 30 + c.dx) * 3 + x] =
              before.rgb[((c.sy + y) * 30 + c.sx) * 3 + x];
        }
      }
    }
    Picture p = before;
    EXPECT_EQ(p.copy_rect(c.sx, c.sy, c.dx, c.dy, c.w, c.h), c.ok) << c.name;
    // Also checked for refused copies, which must leave every byte as it was.
    EXPECT_EQ(p.rgb, expected.rgb) << c.name;
  }
}

TEST(Picture, RgbaAppendsOpaqueAlpha) {
  const Picture p = numbered(3, 2);
  const std::vector<std::uint8_t> rgba = p.rgba();
  ASSERT_EQ(rgba.size(), 3u * 2u * 4u);
  for (std::size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(rgba[i * 4], p.rgb[i * 3]);
    EXPECT_EQ(rgba[i * 4 + 1], p.rgb[i * 3 + 1]);
    EXPECT_EQ(rgba[i * 4 + 2], p.rgb[i * 3 + 2]);
    EXPECT_EQ(rgba[i * 4 + 3], 255);
  }
}

}  // namespace
