// A reference RGB picture: what a receiver must show after the frames built so far.
#pragma once

#include <cstdint>
#include <vector>

namespace standin {

struct Rect {
  std::uint32_t x = 0, y = 0, w = 0, h = 0;
};

struct Picture {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgb;  // width × height × 3, rows top to bottom

  // A deterministic screen-like picture (flat panels, text-like strokes, gradients): it
  // compresses like a desktop does, neither trivially nor not at all.
  static Picture screen(std::uint32_t width, std::uint32_t height, std::uint32_t seed);
  // Deterministic noise: the worst case for compression (large frame lines).
  static Picture noise(std::uint32_t width, std::uint32_t height, std::uint32_t seed);

  // Repaints `r` (the part of it inside the picture) with fresh deterministic content
  // derived from `seed` and the place of `r`.
  void scribble(Rect r, std::uint32_t seed);
  // Moves the w × h rectangle at (sx, sy) to (dx, dy), reading the picture as it was.
  // Returns false and changes nothing unless w and h are at least 1 and both rectangles
  // lie inside the picture.
  bool copy_rect(std::uint32_t sx, std::uint32_t sy, std::uint32_t dx, std::uint32_t dy,
                 std::uint32_t w, std::uint32_t h);
  // The RGBA form a decoder outputs (fourth byte 255).
  std::vector<std::uint8_t> rgba() const;
};

}  // namespace standin
