/*
 * Checks how regions are parsed from JSON, how a control's centre is tested against a region, and
 * how changed pixels are counted and boxed. The first two run through tables whose JSON texts are
 * parsed inside the loop, so 5, 5.0, "0" and true reach the code as different JSON types. The
 * change tests share a fixture whose two canvases start identical, so a difference can come only
 * from bytes the test has flipped. Regions that do not fit the image are refused by parse but
 * abort in changes.
 */
#include "agent/region/region.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <random>

#include "agent/region/canvas.h"

namespace {

using region::Region;
using region_test::Canvas;
using region_test::Rgb;

// As an image side this puts the limit at 2^64 - 1: x = 2^64 - 2 with w = 1 ends exactly there and
// is accepted, while w = 2 ends one past it and is refused.
constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();

struct ParseCase {
  const char* value;  // JSON text; nullptr for an absent key
  std::uint64_t width, height;
  // Empty when parse must refuse the value.
  std::optional<Region> expected;
};

TEST(RegionParse, Table) {
  // Halves round down for left and top, and the other side takes the rest: width 101 gives 50 and
  // 51, height 75 gives 37 and 38. A side of 1 therefore leaves nothing for left or top, which are
  // refused, while right still gets the whole pixel.
  const ParseCase cases[] = {
      {nullptr, 101, 75, Region{0, 0, 101, 75}},
      {R"("left")", 101, 75, Region{0, 0, 50, 75}},
      {R"("right")", 101, 75, Region{50, 0, 51, 75}},
      {R"("top")", 101, 75, Region{0, 0, 101, 37}},
      {R"("bottom")", 101, 75, Region{0, 37, 101, 38}},
      {R"("left")", 1, 10, std::nullopt},
      {R"("right")", 1, 10, Region{0, 0, 1, 10}},
      {R"("top")", 10, 1, std::nullopt},
      {nullptr, 0, 10, std::nullopt},
      {nullptr, 10, 0, std::nullopt},
      {R"("right")", 0, 10, std::nullopt},
      {R"("Left")", 101, 75, std::nullopt},
      {R"("")", 101, 75, std::nullopt},
      {"null", 101, 75, std::nullopt},
      {"3", 101, 75, std::nullopt},
      {"true", 101, 75, std::nullopt},
      {R"({"x": 0})", 101, 75, std::nullopt},
      {"[1, 2, 3, 4]", 101, 75, Region{1, 2, 3, 4}},
      {"[0, 0, 101, 75]", 101, 75, Region{0, 0, 101, 75}},
      {"[100, 74, 1, 1]", 101, 75, Region{100, 74, 1, 1}},
      {"[1, 0, 101, 75]", 101, 75, std::nullopt},
      {"[0, 1, 101, 75]", 101, 75, std::nullopt},
      {"[10, 10, 0, 5]", 101, 75, std::nullopt},
      {"[10, 10, 5, 0]", 101, 75, std::nullopt},
      {"[-1, 0, 5, 5]", 101, 75, std::nullopt},
      {"[0, 0, 5.0, 5]", 101, 75, std::nullopt},
      {"[0, 0, 5e0, 5]", 101, 75, std::nullopt},
      {R"([0, "0", 5, 5])", 101, 75, std::nullopt},
      {"[0, null, 5, 5]", 101, 75, std::nullopt},
      {"[0, 0, 5]", 101, 75, std::nullopt},
      {"[0, 0, 5, 5, 5]", 101, 75, std::nullopt},
      {"[]", 101, 75, std::nullopt},
      // x + w and y + h would wrap to small numbers in 64 bits.
      {"[18446744073709551615, 0, 2, 5]", 101, 75, std::nullopt},
      {"[2, 0, 18446744073709551615, 5]", 101, 75, std::nullopt},
      {"[0, 18446744073709551614, 5, 3]", 101, 75, std::nullopt},
      {"[18446744073709551616, 0, 2, 5]", 101, 75, std::nullopt},  // 2^64: not unsigned
      {"[18446744073709551614, 0, 1, 1]", kMax, kMax, Region{kMax - 1, 0, 1, 1}},
      {"[18446744073709551614, 0, 2, 1]", kMax, kMax, std::nullopt},
  };
  for (const ParseCase& c : cases) {
    SCOPED_TRACE(c.value == nullptr ? "absent" : c.value);
    // The same text appears with several image sizes, so a failure needs both to name its row.
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
    // An absent key is a null pointer and selects the whole image. The row "null" takes the other
    // branch with a pointer to a JSON null, which is refused.
    if (c.value == nullptr) {
      EXPECT_EQ(Region::parse(nullptr, c.width, c.height), c.expected);
    } else {
      const nlohmann::json value = nlohmann::json::parse(c.value);
      EXPECT_EQ(Region::parse(&value, c.width, c.height), c.expected);
    }
  }
}

// Both rects are in host coordinates, while the region is relative to the window's top left
// corner.
struct ContainsCase {
  const char* control;  // JSON texts
  const char* window;
  Region region;
  bool inside;
};

TEST(RegionContains, Table) {
  const char* const win = R"({"rect": [90, 30, 800, 600]})";
  // x is 100 - 90 + 21 / 2 = 20 and y is 40 - 30 + 10 / 2 = 15. A region from 0 must be 21 wide to
  // hold column 20, since its right and bottom ends are exclusive.
  const char* const ctl = R"({"rect": [100, 40, 21, 10]})";  // centre (20, 15)
  // Each number is 2^63 - 1. Against a window origin of -2^63 the centre is 2^64 + 2^62 - 2, which
  // would wrap to 2^62 - 2 in 64 bits and wrongly land inside the largest region.
  const char* const huge =
      R"({"rect": [9223372036854775807, 9223372036854775807, 9223372036854775807,)"
      R"( 9223372036854775807]})";
  // Rows with a malformed rect use a region large enough for the centre, so the rect alone must
  // make the answer false.
  const ContainsCase cases[] = {
      {ctl, win, {0, 0, 21, 16}, true},
      {ctl, win, {0, 0, 20, 16}, false},
      {ctl, win, {0, 0, 21, 15}, false},
      {ctl, win, {20, 15, 1, 1}, true},
      {ctl, win, {21, 15, 5, 5}, false},
      {R"({"rect": [100, 40, 0, 10]})", win, {0, 0, 800, 600}, false},
      {R"({"rect": [100, 40, 21, 0]})", win, {0, 0, 800, 600}, false},
      {R"({"rect": [100, 40, -21, 10]})", win, {0, 0, 800, 600}, false},
      {R"({"rect": [100, 40, 21]})", win, {0, 0, 800, 600}, false},
      {ctl, R"({"rect": [90, 30, 800]})", {0, 0, 800, 600}, false},
      {R"({"rect": [100, 40, 21, 10, 1]})", win, {0, 0, 800, 600}, false},
      {R"({"rect": [100.0, 40, 21, 10]})", win, {0, 0, 800, 600}, false},
      {R"({"rect": [100, 40, true, 10]})", win, {0, 0, 800, 600}, false},
      {R"({"rect": [9223372036854775808, 40, 21, 10]})", win, {0, 0, kMax, kMax}, false},
      {R"({"box": [100, 40, 21, 10]})", win, {0, 0, 800, 600}, false},
      {"[100, 40, 21, 10]", win, {0, 0, 800, 600}, false},
      {ctl, "null", {0, 0, 800, 600}, false},
      // Window origin at negative host coordinates.
      {R"({"rect": [0, 0, 2, 2]})", R"({"rect": [-10, -10, 5, 5]})", {11, 11, 1, 1}, true},
      // A centre left of or above the image is outside even the largest region.
      {R"({"rect": [0, 0, 2, 2]})", R"({"rect": [10, 0, 5, 5]})", {0, 0, kMax, kMax}, false},
      {R"({"rect": [0, 0, 2, 2]})", R"({"rect": [0, 10, 5, 5]})", {0, 0, kMax, kMax}, false},
      // Centres beyond 64 bits: cx = 2^63 + 1 here, and about 1.25 × 2^64 below.
      {R"({"rect": [9223372036854775807, 0, 2, 2]})",
       R"({"rect": [-1, 0, 1, 1]})",
       {9223372036854775808ull, 0, 2, 2},
       true},
      {huge,
       R"({"rect": [-9223372036854775808, -9223372036854775808, 1, 1]})",
       {0, 0, kMax, kMax},
       false},
  };
  for (const ContainsCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.control << " in " << c.window << " region " << c.region.x
                                    << "," << c.region.y << "," << c.region.w << "," << c.region.h);
    EXPECT_EQ(Region::contains(c.region, nlohmann::json::parse(c.control),
                               nlohmann::json::parse(c.window)),
              c.inside);
  }
}

class RegionChanges : public testing::Test {
 protected:
  // The seed is fixed, so the picture is the same on every run. The copy has to follow the noise,
  // or the canvases would differ before any flip.
  RegionChanges() {
    std::mt19937 rng(7);
    base.noise(0, 0, base.w, base.h, rng);
    current = base;
  }
  // Changes one channel by exactly 1, with no overflow at 0 or 255. Flipping the same byte twice
  // restores it.
  void flip(std::uint64_t x, std::uint64_t y, int channel) { current.at(x, y)[channel] ^= 1; }

  Canvas base{20, 16};
  Canvas current{20, 16};
};

TEST_F(RegionChanges, CountsAndBoundsChangedPixels) {
  const Region whole{0, 0, 20, 16};
  // With nothing changed the result must equal a default ChangeCount, box included.
  EXPECT_EQ(Region::changes(whole, base.span(), current.span(), 20), region::ChangeCount{});

  flip(5, 7, 0);
  flip(9, 7, 1);
  flip(6, 12, 2);  // only the blue byte
  // The changed columns are 5, 6 and 9 and the rows 7 and 12, so the box starts at (5, 7) and is 9
  // - 5 + 1 = 5 wide and 12 - 7 + 1 = 6 high.
  EXPECT_EQ(Region::changes(whole, base.span(), current.span(), 20),
            (region::ChangeCount{3, Region{5, 7, 5, 6}}));

  // Only what lies inside the region counts, and the box is in image coordinates.
  EXPECT_EQ(Region::changes({6, 0, 10, 16}, base.span(), current.span(), 20),
            (region::ChangeCount{2, Region{6, 7, 4, 6}}));
  // The nearest change is in column 9, just left of this region.
  EXPECT_EQ(Region::changes({10, 0, 10, 16}, base.span(), current.span(), 20),
            region::ChangeCount{});
  EXPECT_EQ(Region::changes({0, 8, 20, 8}, base.span(), current.span(), 20),
            (region::ChangeCount{1, Region{6, 12, 1, 1}}));
}

TEST_F(RegionChanges, EdgesOfTheImage) {
  flip(0, 0, 2);
  flip(19, 15, 0);
  flip(19, 0, 1);
  EXPECT_EQ(Region::changes({0, 0, 20, 16}, base.span(), current.span(), 20),
            (region::ChangeCount{3, Region{0, 0, 20, 16}}));
  // The region ends exactly at column 20 and row 16, so touching the edge is allowed.
  EXPECT_EQ(Region::changes({19, 15, 1, 1}, base.span(), current.span(), 20),
            (region::ChangeCount{1, Region{19, 15, 1, 1}}));
}

TEST_F(RegionChanges, RegionPastTheCanvasAborts) {
  EXPECT_DEATH(Region::changes({0, 1, 20, 16}, base.span(), current.span(), 20), "");
  // Columns 1 to 20 run one past the width. In all but the last row the extra pixel would still
  // lie inside the buffer, as the start of the next row, so the buffer size alone would not reveal
  // it.
  EXPECT_DEATH(Region::changes({1, 0, 20, 16}, base.span(), current.span(), 20), "");
  // 959 bytes instead of 20 * 16 * 3 = 960: the region fits the picture, but its last blue byte is
  // missing.
  const auto short_canvas = current.span().first(current.bytes.size() - 1);
  EXPECT_DEATH(Region::changes({0, 0, 20, 16}, base.span(), short_canvas, 20), "");
}

}  // namespace
