// A small RGB canvas for the region and template tests: 3 bytes a pixel, no padding.
#pragma once

#include <cstdint>
#include <random>
#include <span>
#include <vector>

namespace region_test {

struct Rgb {
  std::uint8_t r, g, b;
};

struct Canvas {
  std::uint64_t w = 0;
  std::uint64_t h = 0;
  std::vector<std::uint8_t> bytes;

  Canvas(std::uint64_t width, std::uint64_t height, Rgb fill = {0, 0, 0})
      : w(width), h(height), bytes(width * height * 3) {
    for (std::uint64_t i = 0; i < width * height; ++i) set_index(i, fill);
  }

  std::uint8_t* at(std::uint64_t x, std::uint64_t y) { return &bytes[(y * w + x) * 3]; }
  void set(std::uint64_t x, std::uint64_t y, Rgb c) { set_index(y * w + x, c); }
  Rgb get(std::uint64_t x, std::uint64_t y) {
    const std::uint8_t* p = at(x, y);
    return {p[0], p[1], p[2]};
  }
  std::span<const std::uint8_t> span() const { return bytes; }

  // Pixels of `x0, y0, pw, ph` set to random colours with each channel in [lo, hi].
  void noise(std::uint64_t x0, std::uint64_t y0, std::uint64_t pw, std::uint64_t ph,
             std::mt19937& rng, int lo = 0, int hi = 255) {
    std::uniform_int_distribution<int> d(lo, hi);
    for (std::uint64_t y = y0; y < y0 + ph; ++y) {
      for (std::uint64_t x = x0; x < x0 + pw; ++x) {
        set(x, y,
            {static_cast<std::uint8_t>(d(rng)), static_cast<std::uint8_t>(d(rng)),
             static_cast<std::uint8_t>(d(rng))});
      }
    }
  }

  // Copies `pw × ph` pixels from `src` at (sx, sy) to (dx, dy), adding `delta` to every
  // channel (clamped).
  void paste(const Canvas& src, std::uint64_t sx, std::uint64_t sy, std::uint64_t pw,
             std::uint64_t ph, std::uint64_t dx, std::uint64_t dy, int delta = 0) {
    for (std::uint64_t y = 0; y < ph; ++y) {
      for (std::uint64_t x = 0; x < pw; ++x) {
        const std::uint8_t* s = &src.bytes[((sy + y) * src.w + sx + x) * 3];
        std::uint8_t* d = at(dx + x, dy + y);
        for (int c = 0; c < 3; ++c) {
          const int v = s[c] + delta;
          d[c] = static_cast<std::uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
        }
      }
    }
  }

 private:
  void set_index(std::uint64_t i, Rgb c) {
    bytes[i * 3] = c.r;
    bytes[i * 3 + 1] = c.g;
    bytes[i * 3 + 2] = c.b;
  }
};

}  // namespace region_test
