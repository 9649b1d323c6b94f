/*
 * Checks how a template is cut from a picture and how it is then found on a screen. The crop tests
 * cover the size limits, the contrast rule and the order of the samples. The find tests paste
 * shifted copies of one textured patch onto a grey screen and compare the outcome as text, so
 * matches and error codes fit one table column. The remaining tests pin down the budget, where
 * `spent` must be exact, and the regions that abort instead of returning a code.
 */
#include "agent/region/template.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "agent/region/canvas.h"
#include "agent/region/describe.h"

namespace {

using region::FindResult;
using region::Match;
using region::Region;
using region::Template;
using region_test::Canvas;
using region_test::describe;
using region_test::Rgb;

// The weights add up to 10, so the key stays within 0 to 255. The division drops the remainder and
// different colours can share a key: (100, 100, 148) gives 1048 / 10 = 104.
unsigned key(const Template::Sample& s) { return (3u * s.r + 6u * s.g + s.b) / 10u; }

Template must_crop(const Canvas& c, const Region& rect) {
  auto result = Template::crop(c.span(), c.w, rect);
  if (auto* code = std::get_if<std::string_view>(&result)) {
    // Records the failure without leaving the function, because the fatal ASSERT macros work only
    // in functions that return void.
    ADD_FAILURE() << "crop refused: " << *code;
    return std::get<Template>(Template::crop(Canvas(8, 8).span(), 8, {0, 0, 8, 8}));
  }
  return std::get<Template>(std::move(result));
}

TEST(TemplateCrop, SidesOutsideEightTo128AreRefused) {
  Canvas c(200, 200);
  std::mt19937 rng(1);
  c.noise(0, 0, 200, 200, rng);
  // The canvas is noisy and large enough for each of these, so only the side lengths can cause the
  // refusal.
  const std::pair<std::uint64_t, std::uint64_t> sides[] = {
      {7, 20}, {20, 7}, {129, 10}, {10, 129}, {0, 0}};
  for (const auto& [w, h] : sides) {
    EXPECT_EQ(describe(Template::crop(c.span(), c.w, {0, 0, w, h})), "invalid_template")
        << w << " x " << h;
  }
  // Both limits are inclusive. From (72, 72) a side of 128 ends at 200, exactly on the canvas
  // edge.
  for (const auto& [w, h] : {std::pair<std::uint64_t, std::uint64_t>{8, 8}, {128, 128}}) {
    const auto t = Template::crop(c.span(), c.w, {72, 72, w, h});
    ASSERT_TRUE(std::holds_alternative<Template>(t)) << w << " x " << h;
    EXPECT_EQ(std::get<Template>(t).samples().size(), w * h);
  }
}

TEST(TemplateCrop, ContrastBetweenTheAnchors) {
  // Left half dark, right half bright: the 10th and 90th percentile samples are one of each.
  struct Case {
    Rgb dark, bright;
    bool accepted;
  };
  // Of 64 samples sorted by luma, the anchors are numbers 64 / 10 = 6 and 63 - 6 = 57, one in the
  // 32 dark pixels and one in the 32 bright ones. The largest difference in a single channel must
  // reach 48. In the last row the channels differ by 1, 1 and 47, which makes 49 in sum but is
  // still refused.
  const Case cases[] = {
      {{100, 100, 100}, {100, 100, 100}, false},  // flat
      {{100, 100, 100}, {147, 147, 147}, false},  // 47
      {{100, 100, 100}, {148, 148, 148}, true},   // 48
      {{100, 100, 100}, {100, 100, 148}, true},   // one channel is enough
      {{100, 100, 100}, {101, 101, 147}, false},
  };
  for (const Case& c : cases) {
    Canvas canvas(8, 8, c.dark);
    for (std::uint64_t y = 0; y < 8; ++y) {
      for (std::uint64_t x = 4; x < 8; ++x) canvas.set(x, y, c.bright);
    }
    const auto t = Template::crop(canvas.span(), 8, {0, 0, 8, 8});
    // The braces turn each channel into an int, since a uint8_t would be streamed as a character.
    SCOPED_TRACE(testing::Message()
                 << int{c.bright.r} << "," << int{c.bright.g} << "," << int{c.bright.b});
    EXPECT_EQ(describe(t), c.accepted ? "template" : "low_contrast");
  }
}

TEST(TemplateCrop, AnchorsFirstThenAscendingLuma) {
  Canvas c(60, 40);
  std::mt19937 rng(2);
  c.noise(0, 0, 60, 40, rng);
  // Starts away from the origin and has unequal sides, so offsets taken from the canvas corner or
  // with x and y exchanged would show up.
  const Region rect{5, 3, 37, 21};
  const Template t = must_crop(c, rect);
  const auto& s = t.samples();
  ASSERT_EQ(s.size(), 37u * 21u);
  EXPECT_EQ(t.w(), 37u);
  EXPECT_EQ(t.h(), 21u);

  // Every pixel once, with its colour.
  std::set<std::pair<int, int>> seen;
  for (const auto& p : s) {
    const Rgb px = c.get(rect.x + p.dx, rect.y + p.dy);
    ASSERT_TRUE(px.r == p.r && px.g == p.g && px.b == p.b);
    seen.insert({p.dx, p.dy});
  }
  // The set drops repeats, so equal sizes mean that no offset occurs twice.
  EXPECT_EQ(seen.size(), s.size());

  // Sorted keys with sample 0 and lo, then 1 and hi swapped.
  std::vector<unsigned> sorted;
  for (const auto& p : s) sorted.push_back(key(p));
  std::sort(sorted.begin(), sorted.end());
  // For 37 * 21 = 777 samples n / 10 is 77, so lo is 77 and hi is 776 - 77 = 699. These are far
  // from 0 and 1, so the order of the two swaps does not matter.
  const std::size_t n = s.size(), lo = n / 10, hi = n - 1 - n / 10;
  std::vector<unsigned> expected = sorted;
  std::swap(expected[0], expected[lo]);
  std::swap(expected[1], expected[hi]);
  // Compares keys and not pixels, because the order among samples of equal luma is left open.
  for (std::size_t i = 0; i < n; ++i) ASSERT_EQ(key(s[i]), expected[i]) << i;
}

// A grey screen with a few textured patches; the template is cut from `patch`.
class TemplateFind : public testing::Test {
 protected:
  static constexpr std::uint64_t kW = 240, kH = 150, kSide = 16;
  // Cannot run out on this screen with this template: there are 225 * 135 = 30375 positions of 256
  // samples, at most 7,776,000 comparisons.
  static constexpr std::uint64_t kBudget = 32'000'000;

  TemplateFind() {
    std::mt19937 rng(3);
    // Channels from 20 to 230 leave room for the shifts used below, -17 to +20, so paste never
    // clamps and the error equals the shift exactly.
    patch.noise(0, 0, kSide, kSide, rng, 20, 230);  // room to brighten without clipping
    Canvas first(kW, kH, kGrey);
    first.paste(patch, 0, 0, kSide, kSide, 30, 20);
    first.noise(150, 90, 40, 30, rng);  // unrelated texture
    // The template can be cut only once the patch has been filled and pasted, hence the pointer
    // set here. The searches then run on other screens, not on `first`.
    tmpl = std::make_unique<Template>(must_crop(first, {30, 20, kSide, kSide}));
  }

  FindResult find_in(const Canvas& c, const Region& r, std::uint64_t budget = kBudget,
                     std::uint64_t* spent = nullptr) {
    return tmpl->find(c.span(), c.w, r, budget, spent);
  }
  FindResult find_in(const Canvas& c) { return find_in(c, {0, 0, c.w, c.h}); }

  static constexpr Rgb kGrey{128, 128, 128};
  Canvas patch{kSide, kSide};
  std::unique_ptr<Template> tmpl;
};

TEST_F(TemplateFind, Outcomes) {
  struct Copy {
    std::uint64_t x, y;
    int delta;
  };
  struct Case {
    const char* name;
    std::vector<Copy> copies;
    std::string expected;
  };
  // The error is the largest channel difference over all samples. Up to 8 it is reported as a
  // match. From 9 to 16 the position still counts as a candidate, too weak to report alone but
  // enough to make another copy ambiguous. From 17 on it does not count at all. The far corner is
  // 240 - 16 = 224 and 150 - 16 = 134, the last position that fits.
  const Case cases[] = {
      {"moved", {{101, 57, 0}}, "match 101,57 16x16 error 0"},
      {"at the far corner", {{kW - kSide, kH - kSide, 0}}, "match 224,134 16x16 error 0"},
      {"at the origin", {{0, 0, 0}}, "match 0,0 16x16 error 0"},
      {"brightened by 8", {{40, 60, 8}}, "match 40,60 16x16 error 8"},
      {"brightened by 9", {{40, 60, 9}}, "low_confidence"},
      {"brightened by 10", {{40, 60, 10}}, "low_confidence"},
      {"brightened by 16", {{40, 60, 16}}, "low_confidence"},
      {"brightened by 20", {{40, 60, 20}}, "low_confidence"},
      {"darkened by 17", {{40, 60, -17}}, "low_confidence"},
      {"absent", {}, "low_confidence"},
      {"two copies", {{10, 10, 0}, {200, 100, 0}}, "ambiguous_image"},
      {"second copy off by 16", {{10, 10, 0}, {200, 100, 16}}, "ambiguous_image"},
      {"first copy off by 16", {{10, 10, 16}, {200, 100, 0}}, "ambiguous_image"},
      {"second copy off by 17", {{10, 10, 0}, {200, 100, 17}}, "match 10,10 16x16 error 0"},
  };
  for (const Case& c : cases) {
    Canvas screen(kW, kH, kGrey);
    for (const Copy& copy : c.copies) {
      screen.paste(patch, 0, 0, kSide, kSide, copy.x, copy.y, copy.delta);
    }
    EXPECT_EQ(describe(find_in(screen)), c.expected) << c.name;
  }
}

TEST_F(TemplateFind, SearchesOnlyTheRegion) {
  Canvas screen(kW, kH, kGrey);
  screen.paste(patch, 0, 0, kSide, kSide, 10, 10);
  screen.paste(patch, 0, 0, kSide, kSide, 200, 100);
  // The result is in screen coordinates, not relative to the region's corner at x = 100.
  EXPECT_EQ(describe(find_in(screen, {100, 0, 140, 150})), "match 200,100 16x16 error 0");
  // The copy covers 10 to 25 on both axes, so a region ending at 26 just holds it.
  EXPECT_EQ(describe(find_in(screen, {0, 0, 26, 26})), "match 10,10 16x16 error 0");
  EXPECT_EQ(describe(find_in(screen, {0, 0, 25, 150})), "low_confidence");  // cuts the copy
  EXPECT_EQ(describe(find_in(screen, {10, 10, 16, 16})), "match 10,10 16x16 error 0");
}

TEST_F(TemplateFind, RegionSmallerThanTheTemplate) {
  Canvas screen(kW, kH, kGrey);
  // A start value other than 0 shows that find writes the count even when it refuses the region.
  // Only the first round tests this, as later ones begin with 0.
  std::uint64_t spent = 99;
  for (const Region& r : {Region{0, 0, 100, 5}, Region{0, 0, 15, 100}, Region{0, 0, 15, 15}}) {
    EXPECT_EQ(describe(find_in(screen, r, kBudget, &spent)), "invalid_region");
    EXPECT_EQ(spent, 0u);
  }
}

TEST_F(TemplateFind, BudgetCountsEveryComparison) {
  Canvas screen(kW, kH, kGrey);
  screen.paste(patch, 0, 0, kSide, kSide, 101, 57);
  std::uint64_t spent = 0;
  // Fatal on failure, because the budgets below are derived from `spent` and `spent - 1` would
  // wrap at 0.
  ASSERT_EQ(describe(find_in(screen, {0, 0, kW, kH}, kBudget, &spent)),
            "match 101,57 16x16 error 0");
  ASSERT_GT(spent, 0u);
  // The whole search needs `spent` units: with exactly that it completes, one fewer stops.
  std::uint64_t again = 0;
  EXPECT_EQ(describe(find_in(screen, {0, 0, kW, kH}, spent, &again)), "match 101,57 16x16 error 0");
  EXPECT_EQ(again, spent);
  EXPECT_EQ(describe(find_in(screen, {0, 0, kW, kH}, spent - 1, &again)), "search_budget");
  EXPECT_EQ(again, spent - 1);
  // With no budget the search stops before its first comparison, so the count stays 0.
  EXPECT_EQ(describe(find_in(screen, {0, 0, kW, kH}, 0, &again)), "search_budget");
  EXPECT_EQ(again, 0u);
}

TEST(TemplateFindBudget, CloseTextureExhaustsTheBudget) {
  // Bands four rows high, dark and bright, and a template of the same bands with a few
  // white spots (fewer than a tenth, so they come last in the search order). Every position
  // in line with the bands passes all band samples before a spot fails it.
  const auto bands = [](Canvas& c) {
    for (std::uint64_t y = 0; y < c.h; ++y) {
      // Dark rows 0 to 3, bright rows 4 to 7, and so on: the pattern repeats every 8 rows.
      const std::uint8_t v = (y / 4) % 2 == 0 ? 40 : 200;
      for (std::uint64_t x = 0; x < c.w; ++x) c.set(x, y, {v, v, v});
    }
  };
  Canvas source(64, 64);
  bands(source);
  std::mt19937 rng(4);
  std::uniform_int_distribution<std::uint64_t> at(0, 63);
  // Some spots may coincide, so there are at most 200 among 4096 pixels. That is below the tenth
  // of 409, so the bright anchor is still a band pixel and the crop keeps its contrast of 160.
  for (int i = 0; i < 200; ++i) source.set(at(rng), at(rng), {255, 255, 255});
  const Template t = must_crop(source, {0, 0, 64, 64});
  Canvas screen(400, 300);
  bands(screen);

  std::uint64_t spent = 0;
  // Aligned positions are 337 columns times 30 rows (0, 8, ... 232), each passing at least 3896
  // band samples. That is over 39 million comparisons, more than the budget.
  EXPECT_EQ(describe(t.find(screen.span(), screen.w, {0, 0, 400, 300}, 32'000'000, &spent)),
            "search_budget");
  EXPECT_EQ(spent, 32'000'000u);
  // With 100 rows only 5 aligned rows remain, 1685 positions costing at most about 6.9 million
  // comparisons, so the search reaches its end and finds nothing.
  EXPECT_EQ(describe(t.find(screen.span(), screen.w, {0, 0, 400, 100}, 32'000'000, &spent)),
            "low_confidence");
  EXPECT_LT(spent, 32'000'000u);
}

TEST_F(TemplateFind, RegionPastTheCanvasAborts) {
  Canvas screen(kW, kH, kGrey);
  EXPECT_DEATH(find_in(screen, {0, 1, kW, kH}), "");
  EXPECT_DEATH(find_in(screen, {1, 0, kW, kH}), "");
  // 232 + 9 = 241 is one past the width. Side 9 is itself allowed, so it is the bounds that abort
  // here, unlike a bad size, which returns a code.
  EXPECT_DEATH((void)Template::crop(screen.span(), kW, {kW - 8, 0, 9, 9}), "");
}

}  // namespace
