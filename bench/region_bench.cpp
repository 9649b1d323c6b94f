// Template search and pixel-change counting at screen sizes.
//
// Template::find in two cases: the typical one (a template cut from a screen-like picture,
// found once at its place) and a search that spends its whole 32,000,000-unit budget (bands
// that every position in line with them passes almost wholly). Both report sample
// comparisons per second ("units_per_s"), counting the units the search really spent, for
// the kernel Template::find picks and for the plain one.
//
// Region::changes on two equal 3840×2160 pictures next to one memcmp of the same bytes;
// bytes processed count both pictures.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "agent/region/region.h"
#include "agent/region/template.h"
#include "agent/region/template_search.h"
#include "standin/picture.h"

namespace {

using region::FindResult;
using region::Match;
using region::Region;
using region::Template;
using region::detail::Kernel;

constexpr std::uint64_t kBudget = 32'000'000;

struct Canvas {
  std::uint64_t w = 0, h = 0;
  std::vector<std::uint8_t> rgb;
};

const Canvas& screen(std::uint64_t w, std::uint64_t h) {
  static std::map<std::pair<std::uint64_t, std::uint64_t>, Canvas> cache;
  auto [it, fresh] = cache.try_emplace({w, h});
  if (fresh) {
    standin::Picture p =
        standin::Picture::screen(static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h), 7);
    it->second = Canvas{w, h, std::move(p.rgb)};
  }
  return it->second;
}

// Dark and bright bands four rows high: the picture of the budget case.
Canvas bands(std::uint64_t w, std::uint64_t h) {
  Canvas c{w, h, std::vector<std::uint8_t>(w * h * 3)};
  for (std::uint64_t y = 0; y < h; ++y) {
    const std::uint8_t v = (y / 4) % 2 == 0 ? 40 : 200;
    std::memset(&c.rgb[y * w * 3], v, w * 3);
  }
  return c;
}

FindResult run(const Template& t, const Canvas& c, Kernel kernel, std::uint64_t* spent) {
  return region::detail::search(t, c.rgb, c.w, {0, 0, c.w, c.h}, kBudget, spent, kernel);
}

// The first place on a coarse grid whose template crops and is found there and only there.
std::optional<Template> typical_template(const Canvas& c, std::uint64_t side) {
  for (std::uint64_t y = c.h / 7; y + side <= c.h; y += c.h / 9) {
    for (std::uint64_t x = c.w / 5; x + side <= c.w; x += c.w / 11) {
      auto cut = Template::crop(c.rgb, c.w, {x, y, side, side});
      auto* t = std::get_if<Template>(&cut);
      if (t == nullptr) continue;
      std::uint64_t spent = 0;
      const FindResult r = run(*t, c, region::detail::best_kernel(), &spent);
      const auto* m = std::get_if<Match>(&r);
      if (m != nullptr && m->x == x && m->y == y) return std::move(*t);
    }
  }
  return std::nullopt;
}

// The bands with white spots on fewer than a tenth of the pixels: they sort last, so every
// position in line with the bands passes all band samples before a spot fails it.
Template budget_template(std::uint64_t side) {
  Canvas c = bands(side, side);
  std::uint64_t state = 12345;
  for (std::uint64_t i = 0; i < side * side / 20; ++i) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    const std::uint64_t p = (state >> 33) % (side * side);
    std::memset(&c.rgb[p * 3], 255, 3);
  }
  return std::get<Template>(Template::crop(c.rgb, side, {0, 0, side, side}));
}

Kernel kernel_of(const benchmark::State& state) {
  return state.range(3) == 0 ? region::detail::best_kernel() : Kernel::scalar;
}

void report(benchmark::State& state, std::uint64_t units, std::uint64_t per_search) {
  state.counters["units_per_s"] =
      benchmark::Counter(static_cast<double>(units), benchmark::Counter::kIsRate);
  state.counters["units"] = static_cast<double>(per_search);
}

// Args: width, height, template side, kernel (0: the one find picks, 1: plain).
void BM_FindTypical(benchmark::State& state) {
  const Canvas& c = screen(static_cast<std::uint64_t>(state.range(0)),
                           static_cast<std::uint64_t>(state.range(1)));
  const auto t = typical_template(c, static_cast<std::uint64_t>(state.range(2)));
  if (!t) {
    state.SkipWithError("no template on this picture is found once");
    return;
  }
  const Kernel kernel = kernel_of(state);
  std::uint64_t total = 0, spent = 0;
  for (auto _ : state) {
    FindResult r = run(*t, c, kernel, &spent);
    benchmark::DoNotOptimize(r);
    total += spent;
  }
  report(state, total, spent);
}

void BM_FindWholeBudget(benchmark::State& state) {
  const Canvas c =
      bands(static_cast<std::uint64_t>(state.range(0)), static_cast<std::uint64_t>(state.range(1)));
  const Template t = budget_template(static_cast<std::uint64_t>(state.range(2)));
  const Kernel kernel = kernel_of(state);
  std::uint64_t total = 0, spent = 0;
  for (auto _ : state) {
    FindResult r = run(t, c, kernel, &spent);
    if (std::get_if<std::string_view>(&r) == nullptr ||
        std::get<std::string_view>(r) != region::code::search_budget) {
      state.SkipWithError("the search did not spend its budget");
      return;
    }
    benchmark::DoNotOptimize(r);
    total += spent;
  }
  report(state, total, spent);
}

void find_args(benchmark::internal::Benchmark* b) {
  b->ArgNames({"w", "h", "side", "plain"});
  for (const auto& [w, h] : {std::pair{1920, 1080}, std::pair{3840, 2160}}) {
    for (int side : {16, 128}) {
      for (int plain : {0, 1}) b->Args({w, h, side, plain});
    }
  }
  b->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_FindTypical)->Apply(find_args);
BENCHMARK(BM_FindWholeBudget)->Apply(find_args);

// Two equal pictures in separate buffers.
struct EqualPair {
  Canvas a, b;
};

const EqualPair& equal_pair() {
  static const EqualPair p = [] {
    EqualPair e{screen(3840, 2160), {}};
    e.b = e.a;
    return e;
  }();
  return p;
}

void BM_ChangesEqual(benchmark::State& state) {
  const EqualPair& p = equal_pair();
  const Region whole{0, 0, p.a.w, p.a.h};
  for (auto _ : state) {
    region::ChangeCount n = Region::changes(whole, p.a.rgb, p.b.rgb, p.a.w);
    benchmark::DoNotOptimize(n);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(2 * p.a.rgb.size()));
}

void BM_MemcmpEqual(benchmark::State& state) {
  const EqualPair& p = equal_pair();
  for (auto _ : state) {
    int d = std::memcmp(p.a.rgb.data(), p.b.rgb.data(), p.a.rgb.size());
    benchmark::DoNotOptimize(d);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(2 * p.a.rgb.size()));
}

BENCHMARK(BM_ChangesEqual)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemcmpEqual)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
