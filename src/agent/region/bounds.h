// Whether a rectangle's row slices lie inside a canvas: the guard that the region and
// template code run before touching canvas bytes (a failure there is a caller's bug).
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>

#include "agent/region/region.h"

namespace region::detail {

// True when every row slice of `r` (pixels r.x to r.x + r.w − 1 of rows r.y to
// r.y + r.h − 1) lies in a canvas of `size` bytes and a picture `width` pixels wide.
// An empty rectangle touches nothing and is inside. No arithmetic here can wrap.
inline bool inside_canvas(const Region& r, std::uint64_t width, std::size_t size) {
  if (r.w == 0 || r.h == 0) return true;
  if (r.w > width || r.x > width - r.w) return false;
  if (r.h - 1 > std::numeric_limits<std::uint64_t>::max() - r.y) return false;
  if (width > size / 3) return false;
  const std::uint64_t row_bytes = width * 3;
  const std::uint64_t tail = (r.x + r.w) * 3;  // bytes used of the last row
  const std::uint64_t last_row = r.y + r.h - 1;
  return last_row <= (size - tail) / row_bytes;
}

}  // namespace region::detail
