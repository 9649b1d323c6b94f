/*
 * Cuts a rectangle into colour samples ordered for early rejection, then passes searches to
 * detail::search with the best kernel the processor supports. The order set in crop is the order
 * in which find spends its budget.
 */
#include "agent/region/template.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "agent/region/bounds.h"
#include "agent/region/template_search.h"

namespace region {
namespace {

// The weights add up to 10, so the key stays within 0 to 255 and white gives exactly 255.
unsigned luma_key(const Template::Sample& s) { return (3u * s.r + 6u * s.g + s.b) / 10u; }

unsigned channel_distance(const Template::Sample& a, const Template::Sample& b) {
  const auto d = [](std::uint8_t u, std::uint8_t v) { return u > v ? u - v : v - u; };
  return static_cast<unsigned>(std::max({d(a.r, b.r), d(a.g, b.g), d(a.b, b.b)}));
}

}  // namespace

CropResult Template::crop(std::span<const std::uint8_t> canvas, std::uint64_t width,
                          const Region& rect) {
  // These limits also bound the work below: 64 to 16,384 samples, with offsets that fit 16 bits.
  if (rect.w < kMinSide || rect.w > kMaxSide || rect.h < kMinSide || rect.h > kMaxSide) {
    return code::invalid_template;
  }
  if (!detail::inside_canvas(rect, width, canvas.size())) std::abort();

  // Row by row, then a counting sort on the luma key (stable, so equal keys keep row order).
  const std::size_t n = static_cast<std::size_t>(rect.w * rect.h);
  std::vector<Sample> pixels;
  pixels.reserve(n);
  // Key k is counted at k + 1, so after the running sum start[k] is the first slot for key k; key
  // 255 needs the 257th entry.
  std::array<std::size_t, 257> start{};
  for (std::uint64_t dy = 0; dy < rect.h; ++dy) {
    const std::uint8_t* row = canvas.data() + ((rect.y + dy) * width + rect.x) * 3;
    for (std::uint64_t dx = 0; dx < rect.w; ++dx) {
      const Sample s{static_cast<std::uint16_t>(dx), static_cast<std::uint16_t>(dy), row[dx * 3],
                     row[dx * 3 + 1], row[dx * 3 + 2]};
      ++start[luma_key(s) + 1];
      pixels.push_back(s);
    }
  }
  for (std::size_t k = 1; k < start.size(); ++k) start[k] += start[k - 1];
  std::vector<Sample> samples(n);
  for (const Sample& s : pixels) samples[start[luma_key(s)]++] = s;

  // For an 8 × 8 template n is 64, so lo is 6 and hi is 57, leaving six samples outside each
  // anchor.
  const std::size_t lo = n / 10;
  const std::size_t hi = n - 1 - n / 10;
  if (channel_distance(samples[lo], samples[hi]) < kMinContrast) return code::low_contrast;
  // With n at least 64, lo is at least 6 and hi lies beyond it, so neither swap moves the other's
  // anchor.
  std::swap(samples[0], samples[lo]);
  std::swap(samples[1], samples[hi]);
  return Template(std::move(samples), rect.w, rect.h);
}

FindResult Template::find(std::span<const std::uint8_t> canvas, std::uint64_t width,
                          const Region& region, std::uint64_t budget,
                          std::uint64_t* units_spent) const {
  return detail::search(*this, canvas, width, region, budget, units_spent, detail::best_kernel());
}

}  // namespace region
