// Both search kernels against a one-sample-at-a-time reference: same result, same code and
// same units spent, on random pictures and on textures built to keep many positions alive.
#include "agent/region/template_search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "agent/region/canvas.h"
#include "agent/region/describe.h"

namespace {

using region::FindResult;
using region::Match;
using region::Region;
using region::Template;
using region::detail::Kernel;
using region_test::Canvas;
using region_test::describe;

constexpr std::uint64_t kUnlimited = std::numeric_limits<std::uint64_t>::max();

struct Outcome {
  FindResult result;
  std::uint64_t spent = 0;
  std::vector<std::uint64_t> match_points;  // units spent when each match completed
};

// The search exactly as the rules read, one comparison at a time.
Outcome reference(const Template& t, const Canvas& c, const Region& r, std::uint64_t budget) {
  Outcome out{std::string_view("invalid_region"), 0, {}};
  if (r.w < t.w() || r.h < t.h()) return out;
  std::optional<Match> match;
  for (std::uint64_t y = r.y; y + t.h() <= r.y + r.h; ++y) {
    for (std::uint64_t x = r.x; x + t.w() <= r.x + r.w; ++x) {
      int error = 0;
      for (const Template::Sample& s : t.samples()) {
        if (out.spent == budget) {
          out.result = std::string_view("search_budget");
          return out;
        }
        ++out.spent;
        const std::uint8_t* p = &c.bytes[((y + s.dy) * c.w + x + s.dx) * 3];
        error = std::max({error, std::abs(p[0] - s.r), std::abs(p[1] - s.g), std::abs(p[2] - s.b)});
        if (error > 16) break;
      }
      if (error > 16) continue;
      out.match_points.push_back(out.spent);
      if (match) {
        out.result = std::string_view("ambiguous_image");
        return out;
      }
      match = Match{x, y, t.w(), t.h(), static_cast<std::uint64_t>(error)};
    }
  }
  out.result = match && match->error < 9 ? FindResult(*match)
                                         : FindResult(std::string_view("low_confidence"));
  return out;
}

std::vector<Kernel> kernels() {
  std::vector<Kernel> k{Kernel::scalar};
  if (region::detail::avx2_supported()) k.push_back(Kernel::avx2);
  return k;
}

const char* name(Kernel k) { return k == Kernel::scalar ? "scalar" : "avx2"; }

// Runs every kernel at `budget` and compares with the reference. Returns the reference.
Outcome check(const Template& t, const Canvas& c, const Region& r, std::uint64_t budget) {
  Outcome want = reference(t, c, r, budget);
  for (Kernel k : kernels()) {
    std::uint64_t spent = 0;
    const FindResult got = region::detail::search(t, c.span(), c.w, r, budget, &spent, k);
    EXPECT_EQ(describe(got), describe(want.result))
        << name(k) << " budget " << budget << " region " << r.x << "," << r.y << " " << r.w << "x"
        << r.h;
    EXPECT_EQ(spent, want.spent) << name(k) << " budget " << budget;
  }
  return want;
}

// Budgets around every point where the search changes its mind: each match, the end.
void check_budgets(const Template& t, const Canvas& c, const Region& r, std::mt19937& rng) {
  const Outcome full = check(t, c, r, kUnlimited);
  std::set<std::uint64_t> budgets{0, 1, full.spent, full.spent + 1};
  if (full.spent > 0) budgets.insert(full.spent - 1);
  for (std::uint64_t p : full.match_points) budgets.insert({p - 1, p, p + 1});
  std::uniform_int_distribution<std::uint64_t> any(0, full.spent);
  for (int i = 0; i < 3; ++i) budgets.insert(any(rng));
  for (std::uint64_t b : budgets) check(t, c, r, b);
}

std::optional<Template> try_crop(const Canvas& c, const Region& rect) {
  auto result = Template::crop(c.span(), c.w, rect);
  if (auto* t = std::get_if<Template>(&result)) return std::move(*t);
  return std::nullopt;
}

Region random_region(const Template& t, const Canvas& c, std::mt19937& rng) {
  std::uniform_int_distribution<std::uint64_t> wd(t.w(), c.w), hd(t.h(), c.h);
  const std::uint64_t w = wd(rng), h = hd(rng);
  std::uniform_int_distribution<std::uint64_t> xd(0, c.w - w), yd(0, c.h - h);
  return {xd(rng), yd(rng), w, h};
}

TEST(TemplateSearch, RandomPicturesFromFewColours) {
  std::mt19937 rng(11);
  int searched = 0;
  for (int round = 0; round < 200; ++round) {
    std::uniform_int_distribution<std::uint64_t> wd(30, 90), hd(20, 45), side(8, 14);
    Canvas c(wd(rng), hd(rng));
    // Colours close enough that many comparisons pass and some positions match; every
    // other round only two levels a channel, so exact repeats are common.
    const std::uint8_t palette[] = {30, 40, 46, 200, 210};
    std::uniform_int_distribution<std::size_t> pick(0, 4);
    const auto level = [&] { return palette[round % 2 == 0 ? pick(rng) : pick(rng) / 3 * 3]; };
    for (std::uint64_t y = 0; y < c.h; ++y) {
      for (std::uint64_t x = 0; x < c.w; ++x) c.set(x, y, {level(), level(), level()});
    }
    const std::uint64_t tw = side(rng), th = side(rng);
    std::uniform_int_distribution<std::uint64_t> xd(0, c.w - tw), yd(0, c.h - th);
    const auto t = try_crop(c, {xd(rng), yd(rng), tw, th});
    if (!t) continue;
    ++searched;
    check_budgets(*t, c, {0, 0, c.w, c.h}, rng);
    check_budgets(*t, c, random_region(*t, c, rng), rng);
  }
  EXPECT_GT(searched, 100);
}

TEST(TemplateSearch, TexturesCloseToTheTemplate) {
  // The picture is the template tiled over and over with a little noise, and a few exact
  // or nearly exact copies: most aligned positions pass many samples before one fails.
  std::mt19937 rng(12);
  int searched = 0;
  for (int round = 0; round < 120; ++round) {
    std::uniform_int_distribution<std::uint64_t> side(8, 20);
    const std::uint64_t tw = side(rng), th = side(rng);
    Canvas source(tw, th);
    source.noise(0, 0, tw, th, rng, 30, 225);
    const auto t = try_crop(source, {0, 0, tw, th});
    if (!t) continue;
    ++searched;

    std::uniform_int_distribution<std::uint64_t> wd(tw * 2, 110), hd(th, 60);
    Canvas c(wd(rng), hd(rng));
    const int spread = std::array{4, 12, 16, 17, 24}[static_cast<std::size_t>(round % 5)];
    std::uniform_int_distribution<int> noise(-spread, spread);
    std::uniform_int_distribution<int> rare(0, 99);
    for (std::uint64_t y = 0; y < c.h; ++y) {
      for (std::uint64_t x = 0; x < c.w; ++x) {
        const std::uint8_t* s = &source.bytes[((y % th) * tw + x % tw) * 3];
        std::uint8_t* d = c.at(x, y);
        for (int k = 0; k < 3; ++k) {
          // Mostly small noise; now and then a pixel far off, so positions die late.
          const int v = s[k] + (rare(rng) < 3 ? 40 : noise(rng));
          d[k] = static_cast<std::uint8_t>(std::clamp(v, 0, 255));
        }
      }
    }
    std::uniform_int_distribution<std::uint64_t> copies(0, 2), xd(0, c.w - tw), yd(0, c.h - th);
    for (std::uint64_t i = copies(rng); i > 0; --i) {
      c.paste(source, 0, 0, tw, th, xd(rng), yd(rng), static_cast<int>(copies(rng)) * 7);
    }
    check_budgets(*t, c, {0, 0, c.w, c.h}, rng);
    check_budgets(*t, c, random_region(*t, c, rng), rng);
  }
  EXPECT_GT(searched, 100);
}

TEST(TemplateSearch, SmoothGradientKeepsNeighboursAlive) {
  // A gentle gradient: positions near the template's own place all pass, neighbours in a
  // block die at different samples, and the picture's last row ends the canvas.
  std::mt19937 rng(13);
  int searched = 0;
  for (std::uint64_t step : {1u, 2u, 3u, 5u}) {
    Canvas c(97, 41);
    for (std::uint64_t y = 0; y < c.h; ++y) {
      for (std::uint64_t x = 0; x < c.w; ++x) {
        c.set(x, y,
              {static_cast<std::uint8_t>(x * step % 256), static_cast<std::uint8_t>(y * 4 % 256),
               static_cast<std::uint8_t>((x + y) * step % 256)});
      }
    }
    for (const Region rect :
         {Region{0, 0, 16, 16}, Region{40, 20, 40, 12}, Region{81, 25, 16, 16}}) {
      const auto t = try_crop(c, rect);
      if (!t) continue;
      ++searched;
      check_budgets(*t, c, {0, 0, c.w, c.h}, rng);
    }
  }
  EXPECT_GE(searched, 8);
}

}  // namespace
