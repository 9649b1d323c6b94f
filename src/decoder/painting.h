// Painting of a frame's blocks into a new RGB canvas N (width W, height H, 3 bytes a
// pixel, rows of W × 3 bytes): PNG blocks, LZ4 blocks and the copy rectangle. Each
// operation returns Error::none and appends to the damage list the rectangles it
// painted, or returns the frame's refusal code; none touches the decoder's committed state.
#pragma once

#include <cstdint>
#include <vector>

#include "decoder/error.h"
#include "json/reader.h"

namespace decoder {

struct DamageRect {
  std::uint64_t x = 0, y = 0, width = 0, height = 0;
};
using DamageList = std::vector<DamageRect>;

// Buffers reused from block to block and frame to frame.
struct PaintScratch {
  std::vector<std::uint8_t> encoded;  // Base64-decoded block bytes
  std::vector<std::uint8_t> rect;     // one decoded rectangle
};

// PNG blocks [x, y, png] (frames that are "full", and "patch" frames with SHA-256).
// With `full`, the single block must cover the whole picture.
Error paint_png_blocks(std::uint64_t W, std::uint64_t H, bool full,
                       const simdjson::dom::array& blocks, std::vector<std::uint8_t>& N,
                       DamageList& damage, PaintScratch& scratch);

// LZ4 blocks [x, y, w, h, lz4] ("patch" frames with BLAKE3).
Error paint_lz4_blocks(std::vector<std::uint8_t>& N, std::uint64_t W, std::uint64_t H,
                       const simdjson::dom::array& blocks, DamageList& damage,
                       PaintScratch& scratch);

// The copy rectangle [sx, sy, dx, dy, w, h]: read from `old` (the committed canvas),
// written into N, which is a different buffer, so overlapping rectangles move correctly.
Error copy_rect(const std::vector<std::uint8_t>& old, std::vector<std::uint8_t>& N, std::uint64_t W,
                std::uint64_t H, json::Node value, DamageRect& painted);

}  // namespace decoder
