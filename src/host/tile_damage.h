// What changed between two pictures of the same size, as at most `maxRects` rectangles:
// the pictures are compared in tiles, changed tiles in one band of rows are joined into
// spans, equal spans of neighbouring bands into taller rectangles, and when more remain
// than a frame may carry, the closest ones are joined until they fit; last, each
// rectangle shrinks to the pixels that changed in it. Every changed pixel lies inside a
// rectangle; rectangles never overlap.
//
// Pure: works on the callers' buffers (RGB, 3 bytes a pixel, rows packed), owns nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace host {

struct TileRect {
  std::uint32_t x = 0;
  std::uint32_t y = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool operator==(const TileRect&) const = default;
};

inline constexpr std::uint32_t kTileSize = 64;

// The tiles of a width × height picture: rows of tiles, top first.
std::size_t tileColumns(std::uint32_t width);
std::size_t tileCount(std::uint32_t width, std::uint32_t height);

// The changed area of `next` against `previous` (both width × height × 3 bytes). When
// `tiles` is not empty (one byte a tile, tileCount entries), only tiles marked non-zero can
// have changed and the others are not compared.
std::vector<TileRect> changedRects(std::span<const std::uint8_t> previous,
                                   std::span<const std::uint8_t> next, std::uint32_t width,
                                   std::uint32_t height, std::size_t maxRects,
                                   std::span<const std::uint8_t> tiles = {});

// Joins rectangles until at most `maxRects` remain (each time the pair whose bounding box
// adds the least area), then drops overlaps by joining the rectangles that overlap.
std::vector<TileRect> limitRects(std::vector<TileRect> rects, std::size_t maxRects);

}  // namespace host
