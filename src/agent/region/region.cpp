/*
 * Turns JSON values into rectangles, tests a control's centre against one and measures pixel
 * differences inside one. The functions share no state; a rectangle from parse fits the image size
 * it was given, and changes checks its rectangle again against both canvases before reading them.
 */
#include "agent/region/region.h"

#include "agent/region/bounds.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

namespace region {
namespace {

// Differences and sums of 64-bit coordinates can need more than 64 bits: 2^63 − 1 minus −2^63 is
// 2^64 − 1.
__extension__ typedef __int128 Wide;

// [x, y, w, h] of four integers within signed 64 bits; floats and larger values refused.
std::optional<std::array<std::int64_t, 4>> signed_rect(const nlohmann::json& owner) {
  if (!owner.is_object()) return std::nullopt;
  const auto it = owner.find("rect");
  if (it == owner.end() || !it->is_array() || it->size() != 4) return std::nullopt;
  std::array<std::int64_t, 4> rect{};
  for (std::size_t i = 0; i < 4; ++i) {
    const nlohmann::json& v = (*it)[i];
    // Tested first because is_number_integer is also true for unsigned values; without the range
    // check, 2^63 would turn negative in the conversion.
    if (v.is_number_unsigned()) {
      const auto u = v.get<std::uint64_t>();
      if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        return std::nullopt;
      }
      rect[i] = static_cast<std::int64_t>(u);
    } else if (v.is_number_integer()) {
      rect[i] = v.get<std::int64_t>();
    } else {
      return std::nullopt;
    }
  }
  return rect;
}

}  // namespace

std::optional<Region> Region::parse(const nlohmann::json* value, std::uint64_t width,
                                    std::uint64_t height) {
  Region r{0, 0, width, height};
  if (value == nullptr) {
    // the whole image
  } else if (value->is_string()) {
    const auto& name = value->get_ref<const std::string&>();
    if (name == "left") {
      // The halves meet without overlap: at width 5, left covers columns 0 and 1, right columns 2
      // to 4. At width 1, left is empty and refused below.
      r.w = width / 2;
    } else if (name == "right") {
      r.x = width / 2;
      r.w = width - width / 2;
    } else if (name == "top") {
      r.h = height / 2;
    } else if (name == "bottom") {
      r.y = height / 2;
      r.h = height - height / 2;
    } else {
      return std::nullopt;
    }
  } else if (value->is_array() && value->size() == 4) {
    std::array<std::uint64_t, 4> v{};
    for (std::size_t i = 0; i < 4; ++i) {
      const nlohmann::json& e = (*value)[i];
      if (!e.is_number_unsigned()) return std::nullopt;
      v[i] = e.get<std::uint64_t>();
    }
    r = Region{v[0], v[1], v[2], v[3]};
  } else {
    return std::nullopt;
  }
  // x + w <= width and y + h <= height, written so that nothing wraps.
  if (r.w == 0 || r.h == 0 || r.w > width || r.x > width - r.w || r.h > height ||
      r.y > height - r.h) {
    // For width 800, x = 2^64 − 1 and w = 100 end here because x exceeds 700, while x + w would
    // have wrapped to 99. Testing w > width first keeps width - w from wrapping.
    return std::nullopt;
  }
  return r;
}

bool Region::contains(const Region& region, const nlohmann::json& control,
                      const nlohmann::json& window) {
  const auto c = signed_rect(control);
  const auto win = signed_rect(window);
  if (!c || !win) return false;
  const auto [cx0, cy0, cw, ch] = *c;
  if (cw <= 0 || ch <= 0) return false;
  // The centre is moved from host to image coordinates, with odd sizes rounded down. A control
  // [110, 60, 21, 10] in a window at (100, 50) has its centre at (20, 15); a region with x = 0 and
  // w = 20 ends before column 20 and does not contain it.
  const Wide cx = static_cast<Wide>(cx0) - (*win)[0] + cw / 2;
  const Wide cy = static_cast<Wide>(cy0) - (*win)[1] + ch / 2;
  return static_cast<Wide>(region.x) <= cx &&
         cx < static_cast<Wide>(region.x) + static_cast<Wide>(region.w) &&
         static_cast<Wide>(region.y) <= cy &&
         cy < static_cast<Wide>(region.y) + static_cast<Wide>(region.h);
}

ChangeCount Region::changes(const Region& region, std::span<const std::uint8_t> base,
                            std::span<const std::uint8_t> current, std::uint64_t width) {
  // The loop below reads through raw pointers with one offset for both canvases, so each must hold
  // the whole region.
  if (!detail::inside_canvas(region, width, base.size()) ||
      !detail::inside_canvas(region, width, current.size())) {
    std::abort();
  }
  ChangeCount out;
  if (region.w == 0 || region.h == 0) return out;

  const std::size_t row_bytes = static_cast<std::size_t>(region.w) * 3;
  std::uint64_t min_x = std::numeric_limits<std::uint64_t>::max();
  std::uint64_t max_x = 0;
  std::uint64_t min_y = 0;
  std::uint64_t max_y = 0;
  for (std::uint64_t row = region.y; row < region.y + region.h; ++row) {
    const std::size_t offset = static_cast<std::size_t>((row * width + region.x) * 3);
    const std::uint8_t* a = base.data() + offset;
    const std::uint8_t* b = current.data() + offset;
    // Past this line the row has at least one changed pixel, so first and last are always set
    // before they widen the box.
    if (std::memcmp(a, b, row_bytes) == 0) continue;

    std::uint64_t row_count = 0;
    std::size_t first = 0;
    std::size_t last = 0;
    for (std::size_t px = 0; px < region.w; ++px) {
      const std::size_t i = px * 3;
      if (a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2]) {
        if (row_count == 0) first = px;
        last = px;
        ++row_count;
      }
    }
    if (out.count == 0) min_y = row;
    max_y = row;
    min_x = std::min<std::uint64_t>(min_x, region.x + first);
    max_x = std::max<std::uint64_t>(max_x, region.x + last);
    out.count += row_count;
  }
  // The extremes are inclusive, hence the + 1: changes at columns 4 and 9 of row 7 alone give [4,
  // 7, 6, 1].
  if (out.count > 0) out.rect = Region{min_x, min_y, max_x - min_x + 1, max_y - min_y + 1};
  return out;
}

}  // namespace region
