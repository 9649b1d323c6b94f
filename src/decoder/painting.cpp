/*
 * Validates and paints the rectangles of a frame into a canvas the caller has already sized to W ×
 * H × 3 bytes. Each block passes through shape, number and bounds checks before its payload is
 * decoded, then goes straight into the canvas when it spans the full width, or through a scratch
 * rectangle copied row by row when it is narrower. A refusal can come after earlier blocks were
 * painted and recorded, so canvas and damage list are meaningful only when none is returned.
 */
#include "decoder/painting.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <span>

#include "base64/base64.h"
#include "lz4/lz4_block.h"
#include "png/png_reader.h"

namespace decoder {

namespace {

// Reads an array of exactly N elements into `out`; false for any other value.
template <std::size_t N>
bool elements(simdjson::dom::element value, std::array<json::Node, N>& out) {
  if (!value.is_array()) return false;
  const simdjson::dom::array arr = value.get_array().value_unsafe();
  std::size_t i = 0;
  for (auto e : arr) {
    // Stops a longer array before it writes past `out`; a shorter one fails the final count.
    if (i == N) return false;
    out[i++] = json::Node(e);
  }
  return i == N;
}

// Converts only the first `count` nodes, because a block's last element is text; the remaining
// slots keep their values.
template <std::size_t N>
bool unsigned_values(const std::array<json::Node, N>& nodes, std::size_t count,
                     std::array<std::uint64_t, N>& out) {
  for (std::size_t i = 0; i < count; ++i) {
    const auto v = nodes[i].as_unsigned();
    if (!v) return false;
    out[i] = *v;
  }
  return true;
}

// Copies the rows of a w × h rectangle (rows of w × 3 bytes) into N at (x, y).
void place_rows(const std::uint8_t* rect, std::uint8_t* N, std::uint64_t W, std::uint64_t x,
                std::uint64_t y, std::uint64_t w, std::uint64_t h) {
  const std::size_t row = w * 3;
  for (std::uint64_t r = 0; r < h; ++r) {
    // With W = 10, x = 2, y = 3, the first row starts at byte (3 × 10 + 2) × 3 = 96.
    std::memcpy(N + ((y + r) * W + x) * 3, rect + r * row, row);
  }
}

}  // namespace

Error paint_png_blocks(std::uint64_t W, std::uint64_t H, bool full,
                       const simdjson::dom::array& blocks, std::vector<std::uint8_t>& N,
                       DamageList& damage, PaintScratch& scratch) {
  // A pixel budget for the whole message: the block areas together may not exceed one canvas,
  // which bounds the decoding work even when blocks overlap.
  std::uint64_t remaining = W * H;
  damage.reserve(damage.size() + blocks.size());
  for (auto block : blocks) {
    std::array<json::Node, 3> parts;
    if (!elements(block, parts)) return Error::invalid_block;
    std::array<std::uint64_t, 3> xy{};
    if (!unsigned_values(parts, 2, xy)) return Error::invalid_dimension;
    const auto text = parts[2].as_text();
    if (!text) return Error::invalid_block;
    if (!base64::decode(*text, scratch.encoded)) return Error::invalid_base64;

    png::Reader reader;
    if (!reader.open(scratch.encoded)) return Error::invalid_png;
    const png::Header& hdr = reader.header();
    const std::uint64_t pw = hdr.width, ph = hdr.height, x = xy[0], y = xy[1];
    // pw <= W and ph <= H are tested before the subtractions, which would otherwise wrap around as
    // unsigned values. With `full`, the first block uses up the budget, so a second one is
    // refused.
    const bool acceptable = hdr.color_type == 2 && hdr.bit_depth == 8 && !hdr.animated && pw >= 1 &&
                            ph >= 1 && pw <= W && ph <= H && x <= W - pw && y <= H - ph &&
                            pw * ph <= remaining && (!full || (pw == W && ph == H));
    if (!acceptable) return Error::invalid_block;
    remaining -= pw * ph;
    damage.push_back({x, y, pw, ph});

    if (pw == W) {
      // Whole rows: they are contiguous in N, so decode straight into place.
      std::span<std::uint8_t> dst(N.data() + y * W * 3, pw * ph * 3);
      if (!reader.decode(dst)) return Error::invalid_png;
    } else {
      scratch.rect.resize(pw * ph * 3);  // the decode writes all of it or fails
      if (!reader.decode(scratch.rect)) return Error::invalid_png;
      place_rows(scratch.rect.data(), N.data(), W, x, y, pw, ph);
    }
  }
  return Error::none;
}

Error paint_lz4_blocks(std::vector<std::uint8_t>& N, std::uint64_t W, std::uint64_t H,
                       const simdjson::dom::array& blocks, DamageList& damage,
                       PaintScratch& scratch) {
  std::uint64_t remaining = W * H;
  damage.reserve(damage.size() + blocks.size());
  for (auto block : blocks) {
    std::array<json::Node, 5> parts;
    if (!elements(block, parts)) return Error::invalid_block;
    std::array<std::uint64_t, 5> v{};
    if (!unsigned_values(parts, 4, v)) return Error::invalid_dimension;
    const std::uint64_t x = v[0], y = v[1], w = v[2], h = v[3];
    // Comparing x with W - w instead of x + w with W avoids overflow for huge coordinates.
    // Out-of-range rectangles give invalid_dimension here, whereas the PNG path answers
    // invalid_block.
    const bool inside =
        h >= 1 && h <= H && w >= 1 && w <= W && y <= H - h && x <= W - w && w * h <= remaining;
    if (!inside) return Error::invalid_dimension;
    remaining -= w * h;
    const auto text = parts[4].as_text();
    if (!text) return Error::invalid_block;

    // The largest accepted compressed size (3.3 bytes a pixel plus 20) and its Base64
    // length, checked before any decoding.
    const std::uint64_t area = w * h;
    // For a 10 × 10 block this gives 350 bytes, hence at most 4 × 117 = 468 Base64 characters.
    const std::uint64_t max_bytes = area * 330 / 100 + 20;
    if (text->size() > 4 * ((max_bytes + 2) / 3)) return Error::invalid_block;
    if (!base64::decode(*text, scratch.encoded)) return Error::invalid_block;

    if (w == W) {
      // Full-width rows have no gap between them in N, so the decompressor can fill them as one
      // span.
      std::span<std::uint8_t> dst(N.data() + y * W * 3, area * 3);
      if (!lz4::decompress_exact(scratch.encoded, dst)) return Error::invalid_block;
    } else {
      scratch.rect.resize(area * 3);
      if (!lz4::decompress_exact(scratch.encoded, scratch.rect)) return Error::invalid_block;
      place_rows(scratch.rect.data(), N.data(), W, x, y, w, h);
    }
    damage.push_back({x, y, w, h});
  }
  return Error::none;
}

Error copy_rect(const std::vector<std::uint8_t>& old, std::vector<std::uint8_t>& N, std::uint64_t W,
                std::uint64_t H, json::Node value, DamageRect& painted) {
  std::array<json::Node, 6> parts;
  if (!value.present() || !elements(value.element(), parts)) return Error::invalid_copy;
  std::array<std::uint64_t, 6> v{};
  if (!unsigned_values(parts, 6, v)) return Error::invalid_dimension;
  const std::uint64_t sx = v[0], sy = v[1], dx = v[2], dy = v[3], w = v[4], h = v[5];
  // Taking the larger coordinate checks source and destination at once: with W = 100 and w = 30,
  // either x may be at most 70.
  const bool inside = w >= 1 && w <= W && h >= 1 && h <= H && std::max(sx, dx) <= W - w &&
                      std::max(sy, dy) <= H - h;
  if (!inside) return Error::invalid_copy;
  const std::size_t row = w * 3;
  for (std::uint64_t r = 0; r < h; ++r) {
    std::memcpy(N.data() + ((dy + r) * W + dx) * 3, old.data() + ((sy + r) * W + sx) * 3, row);
  }
  // Only the destination is reported, since the source area is merely read; on a refusal `painted`
  // stays unchanged.
  painted = {dx, dy, w, h};
  return Error::none;
}

}  // namespace decoder
