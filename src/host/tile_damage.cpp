#include "host/tile_damage.h"

#include <algorithm>
#include <cstring>

namespace host {

namespace {

std::uint64_t area(const TileRect& r) { return std::uint64_t{r.width} * r.height; }

TileRect bounds(const TileRect& a, const TileRect& b) {
  const std::uint32_t x = std::min(a.x, b.x);
  const std::uint32_t y = std::min(a.y, b.y);
  const std::uint32_t right = std::max(a.x + a.width, b.x + b.width);
  const std::uint32_t bottom = std::max(a.y + a.height, b.y + b.height);
  return {x, y, right - x, bottom - y};
}

bool overlap(const TileRect& a, const TileRect& b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

// True when the tile's rows differ between the two pictures.
bool tileChanged(const std::uint8_t* previous, const std::uint8_t* next, std::size_t stride,
                 std::size_t offset, std::size_t bytes, std::uint32_t rows) {
  for (std::uint32_t r = 0; r < rows; ++r) {
    const std::size_t at = offset + r * stride;
    if (std::memcmp(previous + at, next + at, bytes) != 0) return true;
  }
  return false;
}

// Beyond this many rectangles, joining pair by pair costs more than the frame is worth.
constexpr std::size_t kMaxJoinedRects = 128;

// The bounding rectangle of each band's rectangles (every rectangle starts in one band).
std::vector<TileRect> bandBounds(const std::vector<TileRect>& rects) {
  std::vector<TileRect> bands;
  for (const TileRect& r : rects) {
    const auto band =
        std::find_if(bands.begin(), bands.end(), [&](const TileRect& b) { return b.y == r.y; });
    if (band == bands.end()) {
      bands.push_back(r);
    } else {
      *band = bounds(*band, r);
    }
  }
  return bands;
}

// `r` cut down to the pixels that differ inside it (it holds at least one).
TileRect tighten(const std::uint8_t* previous, const std::uint8_t* next, std::size_t stride,
                 const TileRect& r) {
  const auto rowAt = [&](std::uint32_t y) { return y * stride + std::size_t{r.x} * 3; };
  const std::size_t bytes = std::size_t{r.width} * 3;
  std::uint32_t top = r.y;
  while (top < r.y + r.height && std::memcmp(previous + rowAt(top), next + rowAt(top), bytes) == 0)
    ++top;
  if (top == r.y + r.height) return r;  // nothing differs: the caller's rectangle as it was
  std::uint32_t bottom = r.y + r.height - 1;
  while (std::memcmp(previous + rowAt(bottom), next + rowAt(bottom), bytes) == 0) --bottom;
  // Columns: each row moves the bounds only where it differs beyond them.
  std::uint32_t left = r.width, right = 0;  // relative to r.x; right is one past
  for (std::uint32_t y = top; y <= bottom; ++y) {
    const std::uint8_t* a = previous + rowAt(y);
    const std::uint8_t* b = next + rowAt(y);
    std::uint32_t x = 0;
    while (x < left && std::memcmp(a + x * 3, b + x * 3, 3) == 0) ++x;
    if (x == r.width) continue;  // an unchanged row between changed ones
    left = std::min(left, x);
    std::uint32_t end = r.width;
    while (end > right && std::memcmp(a + (end - 1) * 3, b + (end - 1) * 3, 3) == 0) --end;
    right = std::max(right, end);
  }
  return {r.x + left, top, right - left, bottom - top + 1};
}

}  // namespace

std::size_t tileColumns(std::uint32_t width) {
  return (std::size_t{width} + kTileSize - 1) / kTileSize;
}

std::size_t tileCount(std::uint32_t width, std::uint32_t height) {
  return tileColumns(width) * ((std::size_t{height} + kTileSize - 1) / kTileSize);
}

std::vector<TileRect> limitRects(std::vector<TileRect> rects, std::size_t maxRects) {
  if (maxRects == 0) maxRects = 1;
  for (;;) {
    // Overlapping rectangles become one.
    bool joined = false;
    for (std::size_t i = 0; i < rects.size() && !joined; ++i) {
      for (std::size_t j = i + 1; j < rects.size(); ++j) {
        if (overlap(rects[i], rects[j])) {
          rects[i] = bounds(rects[i], rects[j]);
          rects.erase(rects.begin() + static_cast<std::ptrdiff_t>(j));
          joined = true;
          break;
        }
      }
    }
    if (joined) continue;
    if (rects.size() <= maxRects) return rects;
    std::size_t bestI = 0;
    std::size_t bestJ = 1;
    std::uint64_t bestCost = UINT64_MAX;
    for (std::size_t i = 0; i < rects.size(); ++i) {
      for (std::size_t j = i + 1; j < rects.size(); ++j) {
        const std::uint64_t cost =
            area(bounds(rects[i], rects[j])) - area(rects[i]) - area(rects[j]);
        if (cost < bestCost) {
          bestCost = cost;
          bestI = i;
          bestJ = j;
        }
      }
    }
    rects[bestI] = bounds(rects[bestI], rects[bestJ]);
    rects.erase(rects.begin() + static_cast<std::ptrdiff_t>(bestJ));
  }
}

std::vector<TileRect> changedRects(std::span<const std::uint8_t> previous,
                                   std::span<const std::uint8_t> next, std::uint32_t width,
                                   std::uint32_t height, std::size_t maxRects,
                                   std::span<const std::uint8_t> tiles) {
  const std::size_t stride = std::size_t{width} * 3;
  if (width == 0 || height == 0 || previous.size() != stride * height ||
      next.size() != previous.size() ||
      (!tiles.empty() && tiles.size() != tileCount(width, height))) {
    return {};
  }
  const std::size_t columns = tileColumns(width);
  // Spans of changed tiles, band by band; a span that continues the one above it with the
  // same columns grows that rectangle instead.
  std::vector<TileRect> rects;
  std::vector<std::size_t> above;  // rectangles that ended at the band above
  for (std::uint32_t y = 0; y < height; y += kTileSize) {
    const std::uint32_t rows = std::min(kTileSize, height - y);
    std::vector<std::size_t> current;
    std::uint32_t spanStart = 0;
    bool inSpan = false;
    const auto tileRow = static_cast<std::uint32_t>(columns);
    for (std::uint32_t t = 0; t <= tileRow; ++t) {
      const std::uint32_t x = t * kTileSize;
      bool changed = false;
      if (t < tileRow && (tiles.empty() || tiles[std::size_t{y / kTileSize} * columns + t] != 0)) {
        const std::uint32_t tileWidth = std::min(kTileSize, width - x);
        changed = tileChanged(previous.data(), next.data(), stride, y * stride + std::size_t{x} * 3,
                              std::size_t{tileWidth} * 3, rows);
      }
      if (changed && !inSpan) {
        spanStart = x;
        inSpan = true;
      } else if (!changed && inSpan) {
        inSpan = false;
        const TileRect span{spanStart, y, std::min(x, width) - spanStart, rows};
        const auto grown = std::find_if(above.begin(), above.end(), [&](std::size_t i) {
          return rects[i].x == span.x && rects[i].width == span.width;
        });
        if (grown != above.end()) {
          rects[*grown].height += rows;
          current.push_back(*grown);
        } else {
          rects.push_back(span);
          current.push_back(rects.size() - 1);
        }
      }
    }
    above = std::move(current);
  }
  // Scattered changes: one rectangle a band keeps the joining below cheap.
  if (rects.size() > kMaxJoinedRects) rects = bandBounds(rects);
  rects = limitRects(std::move(rects), maxRects);
  for (TileRect& r : rects) r = tighten(previous.data(), next.data(), stride, r);
  return rects;
}

}  // namespace host
