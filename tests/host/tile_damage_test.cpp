// Changed areas between pictures: every changed pixel covered, few and disjoint rectangles.
#include "host/tile_damage.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

using host::TileRect;

// Two RGB pictures of one size that start out equal, every byte 9. Tests alter single pixels of
// the second, and changed() then serves as the plain reference that the rectangles are checked
// against. The members' order matters, because after is copied from before.
struct Pictures {
  std::uint32_t width;
  std::uint32_t height;
  std::vector<std::uint8_t> before;
  std::vector<std::uint8_t> after;

  Pictures(std::uint32_t w, std::uint32_t h)
      : width(w), height(h), before(std::size_t{w} * h * 3, 9), after(before) {}
  void change(std::uint32_t x, std::uint32_t y) {
    // Flips bits in the middle byte of the pixel only, so a comparison has to look at every
    // channel. A second call on the same pixel undoes the first.
    after[(std::size_t{y} * width + x) * 3 + 1] ^= 0x55;
  }
  bool changed(std::uint32_t x, std::uint32_t y) const {
    const std::size_t at = (std::size_t{y} * width + x) * 3;
    return before[at] != after[at] || before[at + 1] != after[at + 1] ||
           before[at + 2] != after[at + 2];
  }
};

bool inside(const TileRect& r, std::uint32_t x, std::uint32_t y) {
  return x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height;
}

// Checks the count, the picture's bounds, that no two rectangles overlap, and that each changed
// pixel lies in one. Rectangles may cover unchanged pixels too; nothing here limits that.
void expectCovered(const Pictures& p, const std::vector<TileRect>& rects, std::size_t limit) {
  EXPECT_LE(rects.size(), limit);
  for (std::size_t i = 0; i < rects.size(); ++i) {
    EXPECT_LE(rects[i].x + rects[i].width, p.width);
    EXPECT_LE(rects[i].y + rects[i].height, p.height);
    for (std::size_t j = i + 1; j < rects.size(); ++j) {
      // With <=, rectangles that share an edge still count as apart.
      const bool apart =
          rects[i].x + rects[i].width <= rects[j].x || rects[j].x + rects[j].width <= rects[i].x ||
          rects[i].y + rects[i].height <= rects[j].y || rects[j].y + rects[j].height <= rects[i].y;
      EXPECT_TRUE(apart) << i << " and " << j << " overlap";
    }
  }
  for (std::uint32_t y = 0; y < p.height; ++y) {
    for (std::uint32_t x = 0; x < p.width; ++x) {
      if (!p.changed(x, y)) continue;
      bool covered = false;
      for (const TileRect& r : rects) covered = covered || inside(r, x, y);
      // Returns from this helper at the first missed pixel, which avoids thousands of messages.
      ASSERT_TRUE(covered) << x << "," << y;
    }
  }
}

TEST(TileDamage, NothingChangedIsNoRectangle) {
  Pictures p(130, 70);
  EXPECT_TRUE(host::changedRects(p.before, p.after, p.width, p.height, 32).empty());
}

TEST(TileDamage, TilesJoinIntoSpansAndColumns) {
  // Tiles are 64 pixels wide and high, so this picture has 5 by 4 of them, the last column 44 wide
  // and the last row 8 high.
  Pictures p(300, 200);
  p.change(0, 0);    // tile (0, 0)
  p.change(70, 10);  // tile (1, 0): joins the span
  p.change(5, 100);  // tiles (0, 1) and (1, 1): the same span one band lower
  p.change(127, 127);
  p.change(299, 199);  // the last, partial tile
  const auto rects = host::changedRects(p.before, p.after, p.width, p.height, 32);
  ASSERT_EQ(rects.size(), 2u);
  // The upper band's changes span x 0 to 70 and the lower band's x 5 to 127. Joined they reach
  // from 0 to 127 both ways, hence 128 by 128.
  EXPECT_EQ(rects[0], (TileRect{0, 0, 128, 128}));
  EXPECT_EQ(rects[1], (TileRect{299, 199, 1, 1}));  // the changed pixel, not its tile
  expectCovered(p, rects, 32);
}

TEST(TileDamage, RectanglesAreTheSizeThatChanged) {
  // The cases include areas that cross tile borders: {63, 63, 2, 2} touches four tiles with one
  // pixel each and must still come back as a single 2 by 2 rectangle.
  struct Case {
    TileRect changed;
  } const cases[] = {
      {{0, 0, 1, 1}},     {{70, 10, 192, 108}}, {{63, 63, 2, 2}},
      {{5, 200, 300, 1}}, {{319, 0, 1, 239}},   {{0, 0, 320, 240}},
  };
  for (const Case& c : cases) {
    Pictures p(320, 240);
    for (std::uint32_t y = c.changed.y; y < c.changed.y + c.changed.height; ++y) {
      for (std::uint32_t x = c.changed.x; x < c.changed.x + c.changed.width; ++x) p.change(x, y);
    }
    const auto rects = host::changedRects(p.before, p.after, p.width, p.height, 32);
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_EQ(rects[0], c.changed);
  }
}

TEST(TileDamage, OnlyMarkedTilesAreCompared) {
  Pictures p(300, 200);
  p.change(10, 10);   // tile (0, 0), marked
  p.change(200, 70);  // tile (3, 1), not marked: taken as unchanged
  // One mark per tile, row by row: 300 / 64 rounds up to 5 columns and 200 / 64 to 4 rows.
  std::vector<std::uint8_t> tiles(host::tileCount(300, 200), 0);
  ASSERT_EQ(tiles.size(), 5u * 4u);
  tiles[0] = 1;
  // Row 1, column 1. The change at (200, 70) lies in tile 5 + 3 = 8, whose mark stays 0, so it is
  // left out of the result.
  tiles[5 + 1] = 1;  // marked, unchanged
  const auto rects = host::changedRects(p.before, p.after, p.width, p.height, 32, tiles);
  ASSERT_EQ(rects.size(), 1u);
  EXPECT_EQ(rects[0], (TileRect{10, 10, 1, 1}));
  std::vector<std::uint8_t> none(tiles.size(), 0);
  EXPECT_TRUE(host::changedRects(p.before, p.after, p.width, p.height, 32, none).empty());
  // Marks that do not fit the picture give an empty list; they do not fall back to comparing
  // everything.
  std::vector<std::uint8_t> wrongSize(3, 1);
  EXPECT_TRUE(host::changedRects(p.before, p.after, p.width, p.height, 32, wrongSize).empty());
}

TEST(TileDamage, ManyChangesStayWithinTheLimit) {
  std::mt19937 random(7);
  // With a limit of 1, a single rectangle has to take in all the scattered changes.
  for (const std::size_t limit : {1u, 4u, 32u}) {
    Pictures p(1000, 600);
    // Repeated pixels may cancel out, which does no harm because the check compares the bytes
    // themselves.
    for (int i = 0; i < 400; ++i)
      p.change(static_cast<std::uint32_t>(random() % 1000),
               static_cast<std::uint32_t>(random() % 600));
    expectCovered(p, host::changedRects(p.before, p.after, p.width, p.height, limit), limit);
  }
}

TEST(TileDamage, MismatchedBuffersGiveNothing) {
  Pictures p(10, 10);
  // 10 bytes where a 10 by 10 picture needs 300.
  std::vector<std::uint8_t> small(10);
  EXPECT_TRUE(host::changedRects(p.before, small, 10, 10, 32).empty());
  EXPECT_TRUE(host::changedRects(p.before, p.after, 0, 10, 32).empty());
}

}  // namespace
