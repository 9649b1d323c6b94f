#include "agent/region/template_search.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "agent/region/bounds.h"

namespace region::detail {
namespace {

// The samples laid out for one search: each sample's byte offset from a position's top-left
// pixel and its colour, as separate arrays so the loops read only what they use.
struct Plan {
  std::size_t n = 0;
  std::vector<std::size_t> offset;
  std::vector<std::uint8_t> r, g, b;
  std::vector<std::uint32_t> rgb;  // r | g << 8 | b << 16, for the vector kernel
  std::size_t reach = 0;           // bytes past a position's first byte that a sample reads

  Plan(const Template& tmpl, std::uint64_t width) {
    const auto& samples = tmpl.samples();
    n = samples.size();
    offset.resize(n);
    r.resize(n);
    g.resize(n);
    b.resize(n);
    rgb.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
      const Template::Sample& s = samples[i];
      offset[i] = static_cast<std::size_t>((s.dy * width + s.dx) * 3);
      r[i] = s.r;
      g[i] = s.g;
      b[i] = s.b;
      rgb[i] = static_cast<std::uint32_t>(s.r | s.g << 8 | s.b << 16);
      reach = std::max(reach, offset[i] + 3);
    }
  }
};

constexpr int kTolerance = static_cast<int>(Template::kTolerance);

// 1 for a channel that differs by more than the tolerance, else 0 (no branch).
inline unsigned far(std::uint8_t image, std::uint8_t sample) {
  return static_cast<unsigned>(static_cast<unsigned>(image - sample + kTolerance) >
                               2u * kTolerance);
}

inline unsigned distance(std::uint8_t u, std::uint8_t v) {
  return static_cast<unsigned>(u > v ? u - v : v - u);
}

// The state of one search: budget left and the match seen so far.
struct Search {
  const Plan& plan;
  const std::uint8_t* canvas;
  std::uint64_t width;
  std::uint64_t w, h;
  std::uint64_t remaining;
  bool matched = false;
  Match match{};

  const std::uint8_t* at(std::uint64_t x, std::uint64_t y) const {
    return canvas + (y * width + x) * 3;
  }

  // A position that passed every sample (its comparisons already paid for). Returns a
  // code that stops the search, or an empty view.
  std::string_view passed(std::uint64_t x, std::uint64_t y) {
    if (matched) return code::ambiguous_image;
    const std::uint8_t* pos = at(x, y);
    unsigned error = 0;
    for (std::size_t i = 0; i < plan.n; ++i) {
      const std::uint8_t* px = pos + plan.offset[i];
      error = std::max({error, distance(px[0], plan.r[i]), distance(px[1], plan.g[i]),
                        distance(px[2], plan.b[i])});
    }
    matched = true;
    match = Match{x, y, w, h, error};
    return {};
  }

  // One position, one sample at a time, exactly as the budget rules read.
  std::string_view visit(std::uint64_t x, std::uint64_t y) {
    const std::uint8_t* pos = at(x, y);
    const std::size_t limit = static_cast<std::size_t>(std::min<std::uint64_t>(plan.n, remaining));
    const std::size_t* off = plan.offset.data();
    const std::uint8_t* r = plan.r.data();
    const std::uint8_t* g = plan.g.data();
    const std::uint8_t* b = plan.b.data();
    std::size_t i = 0;
    for (; i < limit; ++i) {
      const std::uint8_t* px = pos + off[i];
      if ((far(px[0], r[i]) | far(px[1], g[i]) | far(px[2], b[i])) != 0) break;
    }
    if (i < limit) {
      remaining -= i + 1;
      return {};
    }
    if (limit < plan.n) {
      remaining = 0;
      return code::search_budget;
    }
    remaining -= plan.n;
    return passed(x, y);
  }

  // Positions x0 to x1 (inclusive) of row y, one by one.
  std::string_view visit_run(std::uint64_t x0, std::uint64_t x1, std::uint64_t y) {
    for (std::uint64_t x = x0; x <= x1; ++x) {
      if (const auto stop = visit(x, y); !stop.empty()) return stop;
    }
    return {};
  }
};

std::string_view scan_scalar(Search& s, const Region& region) {
  const std::uint64_t x_last = region.x + region.w - s.w;
  const std::uint64_t y_last = region.y + region.h - s.h;
  for (std::uint64_t y = region.y; y <= y_last; ++y) {
    if (const auto stop = s.visit_run(region.x, x_last, y); !stop.empty()) return stop;
  }
  return {};
}

#if defined(__x86_64__)

// Ten adjacent positions share one 32-byte load per sample: position j of the block reads
// bytes 3j to 3j + 2. A position dies at its first sample with a channel more than 16 off;
// the block goes on while any position lives. Each step costs one unit per position alive
// before it, so the block's total is known before anything is committed. A block where
// every position died within the budget left has the one-by-one outcome; a block holding a
// match, or one the budget ends in, is rare and replayed one position at a time, which
// gives the exact order of matches and the exact stopping point.
constexpr std::uint64_t kLanes = 10;
constexpr unsigned kPixelBits = 0x09249249u;  // bit 3j of each position j

__attribute__((target("avx2,popcnt"))) std::string_view scan_avx2(Search& s, const Region& region,
                                                                  std::size_t size) {
  const Plan& plan = s.plan;
  const std::size_t n = plan.n;
  const std::size_t* off = plan.offset.data();
  const std::uint32_t* rgb = plan.rgb.data();
  const std::size_t reach = plan.reach - 3 + 32;  // a block's loads end here at the latest
  // Byte k of a 32-byte pattern takes colour byte k mod 3 (each 128-bit half by itself).
  const __m256i spread = _mm256_setr_epi8(0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0,  //
                                          1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1);
  // Adding this with saturation sets a byte's top bit exactly when its difference exceeds
  // the tolerance.
  const __m256i bias = _mm256_set1_epi8(static_cast<char>(127 - kTolerance));

  const std::uint64_t x_last = region.x + region.w - s.w;
  const std::uint64_t y_last = region.y + region.h - s.h;
  for (std::uint64_t y = region.y; y <= y_last; ++y) {
    for (std::uint64_t x = region.x; x <= x_last; x += kLanes) {
      const std::uint64_t lanes = std::min<std::uint64_t>(kLanes, x_last - x + 1);
      const std::size_t first = static_cast<std::size_t>((y * s.width + x) * 3);
      if (first + reach > size) {  // the loads would run past the canvas
        if (const auto stop = s.visit_run(x, x + lanes - 1, y); !stop.empty()) return stop;
        continue;
      }
      const std::uint8_t* pos = s.canvas + first;
      unsigned alive = (1u << (3 * lanes)) - 1;  // three bits a live position
      std::uint64_t units3 = 0;                  // three times the units spent
      for (std::size_t i = 0; i < n; ++i) {
        const __m256i image = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pos + off[i]));
        const __m256i colour =
            _mm256_shuffle_epi8(_mm256_set1_epi32(static_cast<int>(rgb[i])), spread);
        const __m256i diff =
            _mm256_or_si256(_mm256_subs_epu8(image, colour), _mm256_subs_epu8(colour, image));
        const auto bytes =
            static_cast<unsigned>(_mm256_movemask_epi8(_mm256_adds_epu8(diff, bias)));
        const unsigned dead = (bytes | bytes >> 1 | bytes >> 2) & kPixelBits;
        units3 += static_cast<unsigned>(std::popcount(alive));
        alive &= ~(dead * 7u);
        if (alive == 0) break;
      }
      const std::uint64_t units = units3 / 3;
      if (alive == 0 && units <= s.remaining) {
        s.remaining -= units;
        continue;
      }
      // A match in the block, or the budget ends inside it: replay one by one.
      if (const auto stop = s.visit_run(x, x + lanes - 1, y); !stop.empty()) return stop;
    }
  }
  return {};
}

#endif

}  // namespace

bool avx2_supported() {
#if defined(__x86_64__)
  static const bool supported = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt");
  return supported;
#else
  return false;
#endif
}

Kernel best_kernel() { return avx2_supported() ? Kernel::avx2 : Kernel::scalar; }

FindResult search(const Template& tmpl, std::span<const std::uint8_t> canvas, std::uint64_t width,
                  const Region& region, std::uint64_t budget, std::uint64_t* units_spent,
                  Kernel kernel) {
  if (units_spent != nullptr) *units_spent = 0;
  if (region.w < tmpl.w() || region.h < tmpl.h()) return code::invalid_region;
  if (!inside_canvas(region, width, canvas.size())) std::abort();

  const Plan plan(tmpl, width);
  Search s{plan, canvas.data(), width, tmpl.w(), tmpl.h(), budget};
  std::string_view stop;
#if defined(__x86_64__)
  if (kernel == Kernel::avx2 && avx2_supported()) {
    stop = scan_avx2(s, region, canvas.size());
  } else {
    stop = scan_scalar(s, region);
  }
#else
  (void)kernel;
  stop = scan_scalar(s, region);
#endif
  if (units_spent != nullptr) *units_spent = budget - s.remaining;
  if (!stop.empty()) return stop;
  if (s.matched && s.match.error < Template::kConfident) return s.match;
  return code::low_confidence;
}

}  // namespace region::detail
