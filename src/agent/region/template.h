// A small piece of an RGB canvas and the same-scale search for the one place where it fits.
//
// `Template::crop` copies the pixels of a rectangle (8 to 128 pixels a side) into samples
// and orders them for the search: the dark anchor (10th percentile of the luma key
// ⌊(3r + 6g + b) / 10⌋) first, the bright anchor (90th percentile) second, then the rest in
// ascending luma. A template whose anchors differ by 47 or less in every channel is refused.
//
// `Template::find` visits every position of a search region (rows top to bottom, columns
// left to right) and compares the samples in order with the pixels under them; a position
// is abandoned as soon as one channel differs by more than 16. Each comparison costs one
// unit of the caller's budget, and the outcome is exactly that of comparing one sample at a
// time in that order: a second matching position stops the search ("ambiguous_image"), a
// comparison with no unit left stops it ("search_budget"), and a single match with an error
// below 9 is the answer ("low_confidence" otherwise). Several adjacent positions are
// compared at once with AVX2 when the processor has it; the result is the same either way.
//
// Results are a value or a refusal code: one of the static strings below (never owned by
// the caller, valid for the whole program), spelled as the protocol spells them.
// A Template owns its samples; it keeps no reference to the canvas it was cut from.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "agent/region/region.h"

namespace region {

namespace code {
inline constexpr std::string_view invalid_template = "invalid_template";
inline constexpr std::string_view low_contrast = "low_contrast";
inline constexpr std::string_view invalid_region = "invalid_region";
inline constexpr std::string_view search_budget = "search_budget";
inline constexpr std::string_view ambiguous_image = "ambiguous_image";
inline constexpr std::string_view low_confidence = "low_confidence";
}  // namespace code

// Where the template fits: top-left (x, y) in the searched image, the template's w and h,
// and the largest channel difference between a sample and the pixel under it (0 to 8).
struct Match {
  std::uint64_t x = 0;
  std::uint64_t y = 0;
  std::uint64_t w = 0;
  std::uint64_t h = 0;
  std::uint64_t error = 0;

  bool operator==(const Match&) const = default;
};

class Template;

// Either the value or a refusal code (one of `region::code`).
using CropResult = std::variant<Template, std::string_view>;
using FindResult = std::variant<Match, std::string_view>;

class Template {
 public:
  // One template pixel: its column and row inside the template and its colour.
  struct Sample {
    std::uint16_t dx = 0;
    std::uint16_t dy = 0;
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
  };

  static constexpr std::uint64_t kMinSide = 8;
  static constexpr std::uint64_t kMaxSide = 128;
  static constexpr std::uint64_t kTolerance = 16;    // largest channel difference that fits
  static constexpr std::uint64_t kConfident = 9;     // a match's error must be below this
  static constexpr std::uint64_t kMinContrast = 48;  // anchors must differ at least this much

  // Cuts `rect` out of a canvas `width` pixels wide. Codes: invalid_template (a side below
  // 8 or above 128), low_contrast. A rectangle with valid sides that is not inside the
  // canvas is a programming error and aborts.
  static CropResult crop(std::span<const std::uint8_t> canvas, std::uint64_t width,
                         const Region& rect);

  // Searches `region` of a canvas `width` pixels wide with at most `budget` sample
  // comparisons. Codes: invalid_region (region narrower or lower than the template),
  // search_budget, ambiguous_image, low_confidence. When `units_spent` is given it receives
  // the comparisons made, whatever the outcome. A region not inside the canvas is a
  // programming error and aborts.
  FindResult find(std::span<const std::uint8_t> canvas, std::uint64_t width, const Region& region,
                  std::uint64_t budget, std::uint64_t* units_spent = nullptr) const;

  std::uint64_t w() const { return w_; }
  std::uint64_t h() const { return h_; }
  // In search order: dark anchor, bright anchor, then ascending luma.
  const std::vector<Sample>& samples() const { return samples_; }

 private:
  Template(std::vector<Sample> samples, std::uint64_t w, std::uint64_t h)
      : samples_(std::move(samples)), w_(w), h_(h) {}

  std::vector<Sample> samples_;
  std::uint64_t w_;
  std::uint64_t h_;
};

}  // namespace region
