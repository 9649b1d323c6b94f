// Synthetic pictures: a desktop-like scene painted from a seed with flat fills (row copies),
// a small seed-made glyph set for text, and one gradient panel; plus plain noise.
#include "standin/picture.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <vector>

namespace standin {
namespace {

// splitmix64 turns any seed (0 included) into a well-mixed non-zero xorshift state.
std::uint64_t mix_seed(std::uint64_t seed) {
  std::uint64_t z = seed + 0x9E3779B97F4A7C15ULL;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  z ^= z >> 31;
  return z != 0 ? z : 1;
}

class Xorshift {
 public:
  explicit Xorshift(std::uint64_t seed) : state_(mix_seed(seed)) {}
  std::uint64_t next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 7;
    state_ ^= state_ << 17;
    return state_;
  }
  // Uniform enough in [lo, hi] for picture layout.
  std::int64_t range(std::int64_t lo, std::int64_t hi) {
    if (hi <= lo) return lo;
    return lo + static_cast<std::int64_t>(next() % static_cast<std::uint64_t>(hi - lo + 1));
  }
  std::uint8_t byte() { return static_cast<std::uint8_t>(next() >> 56); }

 private:
  std::uint64_t state_;
};

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
};

constexpr int kGlyphW = 5;
constexpr int kGlyphH = 7;
constexpr int kCellW = 7;   // glyph plus spacing
constexpr int kLineH = 11;  // glyph plus leading
constexpr int kGlyphs = 26;

// A glyph is a 5 × 7 bit mask (bit row*5+col), built from two to four thin strokes so it
// looks like lettering and repeats the way text does.
using Glyph = std::uint64_t;

std::array<Glyph, kGlyphs> make_glyphs(Xorshift& rng) {
  std::array<Glyph, kGlyphs> glyphs{};
  for (Glyph& g : glyphs) {
    const std::int64_t strokes = rng.range(2, 4);
    for (std::int64_t s = 0; s < strokes; ++s) {
      const std::int64_t kind = rng.range(0, 2);
      if (kind == 0) {  // vertical stroke
        const std::int64_t col = rng.range(0, kGlyphW - 1);
        const std::int64_t top = rng.range(0, 3);
        for (std::int64_t row = top; row < kGlyphH; ++row) g |= Glyph{1} << (row * kGlyphW + col);
      } else if (kind == 1) {  // horizontal bar
        const std::int64_t row = rng.range(0, kGlyphH - 1);
        for (std::int64_t col = 0; col < kGlyphW; ++col) g |= Glyph{1} << (row * kGlyphW + col);
      } else {  // diagonal
        for (std::int64_t row = 0; row < kGlyphH; ++row) {
          const std::int64_t col = row * (kGlyphW - 1) / (kGlyphH - 1);
          g |= Glyph{1} << (row * kGlyphW + col);
        }
      }
    }
  }
  return glyphs;
}

// Paints into a picture, never outside `clip` (which lies inside the picture).
class Painter {
 public:
  Painter(Picture& picture, Rect clip) : pic_(picture), clip_(clip) {}

  void fill(std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h, Rgb c) {
    Span s;
    if (!clipped(x, y, w, h, s)) return;
    std::uint8_t* first = row_ptr(s.x0, s.y0);
    for (std::int64_t i = 0; i < s.x1 - s.x0; ++i) {
      first[i * 3] = c.r;
      first[i * 3 + 1] = c.g;
      first[i * 3 + 2] = c.b;
    }
    const auto bytes = static_cast<std::size_t>(s.x1 - s.x0) * 3;
    for (std::int64_t row = s.y0 + 1; row < s.y1; ++row)
      std::memcpy(row_ptr(s.x0, row), first, bytes);
  }

  // A horizontal gradient in red, a vertical one in green, a fixed blue.
  void gradient(std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h, std::uint8_t blue) {
    Span s;
    if (!clipped(x, y, w, h, s)) return;
    for (std::int64_t row = s.y0; row < s.y1; ++row) {
      std::uint8_t* p = row_ptr(s.x0, row);
      const auto green =
          static_cast<std::uint8_t>((row - y) * 255 / std::max<std::int64_t>(h - 1, 1));
      for (std::int64_t col = s.x0; col < s.x1; ++col, p += 3) {
        p[0] = static_cast<std::uint8_t>((col - x) * 255 / std::max<std::int64_t>(w - 1, 1));
        p[1] = green;
        p[2] = blue;
      }
    }
  }

  // Lines of words in `ink` filling the box, glyphs chosen by `rng`.
  void text(std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h,
            const std::array<Glyph, kGlyphs>& glyphs, Rgb ink, Xorshift& rng) {
    for (std::int64_t line = y; line + kGlyphH <= y + h; line += kLineH) {
      std::int64_t pen = x;
      const std::int64_t end = x + rng.range(w / 3, w);  // ragged right edge
      while (true) {
        const std::int64_t letters = rng.range(2, 9);
        if (pen + letters * kCellW > end) break;
        for (std::int64_t i = 0; i < letters; ++i, pen += kCellW) {
          glyph(pen, line, glyphs[static_cast<std::size_t>(rng.range(0, kGlyphs - 1))], ink);
        }
        pen += kCellW;  // word space
      }
      if (rng.range(0, 5) == 0) line += kLineH;  // paragraph break
    }
  }

 private:
  struct Span {
    std::int64_t x0, y0, x1, y1;
  };

  bool clipped(std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h, Span& s) const {
    s.x0 = std::max<std::int64_t>(x, clip_.x);
    s.y0 = std::max<std::int64_t>(y, clip_.y);
    s.x1 = std::min<std::int64_t>(x + w, std::int64_t{clip_.x} + clip_.w);
    s.y1 = std::min<std::int64_t>(y + h, std::int64_t{clip_.y} + clip_.h);
    return s.x0 < s.x1 && s.y0 < s.y1;
  }

  std::uint8_t* row_ptr(std::int64_t x, std::int64_t y) {
    return pic_.rgb.data() +
           (static_cast<std::size_t>(y) * pic_.width + static_cast<std::size_t>(x)) * 3;
  }

  void glyph(std::int64_t x, std::int64_t y, Glyph g, Rgb ink) {
    Span s;
    if (!clipped(x, y, kGlyphW, kGlyphH, s)) return;
    for (std::int64_t row = s.y0; row < s.y1; ++row) {
      for (std::int64_t col = s.x0; col < s.x1; ++col) {
        if (((g >> ((row - y) * kGlyphW + (col - x))) & 1) == 0) continue;
        std::uint8_t* p = row_ptr(col, row);
        p[0] = ink.r;
        p[1] = ink.g;
        p[2] = ink.b;
      }
    }
  }

  Picture& pic_;
  Rect clip_;
};

Rgb colour(Xorshift& rng, int lo, int hi) {
  return {static_cast<std::uint8_t>(rng.range(lo, hi)),
          static_cast<std::uint8_t>(rng.range(lo, hi)),
          static_cast<std::uint8_t>(rng.range(lo, hi))};
}

// A window: border, title bar with its title, a light body with text and a button row.
void paint_window(Painter& p, Xorshift& rng, const std::array<Glyph, kGlyphs>& glyphs,
                  std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h) {
  const std::int64_t bar = std::min<std::int64_t>(22, std::max<std::int64_t>(h / 6, 1));
  p.fill(x, y, w, h, Rgb{60, 60, 64});
  p.fill(x + 1, y + 1, w - 2, bar, colour(rng, 40, 120));
  p.text(x + 8, y + 1 + (bar - kGlyphH) / 2, w / 2, kGlyphH, glyphs, Rgb{250, 250, 250}, rng);
  const std::int64_t body_y = y + 1 + bar;
  const std::int64_t body_h = h - bar - 2;
  p.fill(x + 1, body_y, w - 2, body_h, colour(rng, 225, 250));
  const std::int64_t buttons = 30;
  p.text(x + 12, body_y + 10, w - 24, body_h - 20 - buttons, glyphs, colour(rng, 0, 70), rng);
  const Rgb face = colour(rng, 180, 215);
  for (std::int64_t i = 0; i < 3; ++i) {
    p.fill(x + w - 12 - (i + 1) * 90, y + h - 1 - buttons, 80, 22, face);
  }
}

void paint_scene(Painter& p, Xorshift& rng, std::int64_t w, std::int64_t h) {
  const auto glyphs = make_glyphs(rng);
  p.fill(0, 0, w, h, colour(rng, 20, 90));  // desktop
  const std::int64_t windows = rng.range(3, 5);
  for (std::int64_t i = 0; i < windows; ++i) {
    // One draw per statement: argument order is unspecified, the picture must not be.
    const std::int64_t ww = rng.range(w / 4, w * 3 / 5);
    const std::int64_t wh = rng.range(h / 4, h * 3 / 5);
    const std::int64_t wx = rng.range(0, w - ww);
    const std::int64_t wy = rng.range(0, h - wh);
    paint_window(p, rng, glyphs, wx, wy, ww, wh);
  }
  const std::int64_t gw = std::max<std::int64_t>(w / 5, 1);
  const std::int64_t gh = std::max<std::int64_t>(h / 5, 1);
  const std::int64_t gx = rng.range(0, w - gw);
  const std::int64_t gy = rng.range(0, h - gh);
  p.gradient(gx, gy, gw, gh, rng.byte());
  const std::int64_t taskbar = std::max<std::int64_t>(h / 30, 1);
  p.fill(0, h - taskbar, w, taskbar, Rgb{32, 32, 36});
  for (std::int64_t i = 0; i < 8; ++i) {
    p.fill(8 + i * (taskbar + 8), h - taskbar + 4, taskbar - 8, taskbar - 8, colour(rng, 60, 230));
  }
}

}  // namespace

Picture Picture::screen(std::uint32_t width, std::uint32_t height, std::uint32_t seed) {
  Picture pic;
  pic.width = width;
  pic.height = height;
  pic.rgb.resize(std::size_t{width} * height * 3);
  Xorshift rng(seed);
  Painter painter(pic, Rect{0, 0, width, height});
  paint_scene(painter, rng, width, height);
  return pic;
}

Picture Picture::noise(std::uint32_t width, std::uint32_t height, std::uint32_t seed) {
  Picture pic;
  pic.width = width;
  pic.height = height;
  pic.rgb.resize(std::size_t{width} * height * 3);
  Xorshift rng(seed);
  std::uint8_t* out = pic.rgb.data();
  const std::size_t size = pic.rgb.size();
  std::size_t i = 0;
  for (; i + 8 <= size; i += 8) {
    const std::uint64_t v = rng.next();
    std::memcpy(out + i, &v, 8);
  }
  if (i < size) {
    const std::uint64_t tail = rng.next();
    std::memcpy(out + i, &tail, size - i);
  }
  return pic;
}

void Picture::scribble(Rect r, std::uint32_t seed) {
  const std::uint32_t x0 = std::min(r.x, width);
  const std::uint32_t y0 = std::min(r.y, height);
  const Rect clip{x0, y0, std::min(r.w, width - x0), std::min(r.h, height - y0)};
  if (clip.w == 0 || clip.h == 0) return;
  // The seed and the place both vary the content, so repeated scribbles with one seed
  // still change what they cover.
  Xorshift rng((std::uint64_t{seed} << 32) ^ (std::uint64_t{r.x} * 0x10001 + r.y));
  Painter p(*this, clip);
  const auto glyphs = make_glyphs(rng);
  const std::int64_t x = r.x, y = r.y, w = r.w, h = r.h;
  p.fill(x, y, w, h, colour(rng, 0, 255));
  p.fill(x + w / 8, y + h / 8, w / 3, h / 4, colour(rng, 0, 255));
  p.text(x + 4, y + 4, w - 8, h - 8, glyphs, colour(rng, 0, 255), rng);
}

bool Picture::copy_rect(std::uint32_t sx, std::uint32_t sy, std::uint32_t dx, std::uint32_t dy,
                        std::uint32_t w, std::uint32_t h) {
  if (w == 0 || h == 0) return false;
  if (std::uint64_t{std::max(sx, dx)} + w > width || std::uint64_t{std::max(sy, dy)} + h > height) {
    return false;
  }
  const std::size_t stride = std::size_t{width} * 3;
  const std::size_t bytes = std::size_t{w} * 3;
  std::uint8_t* base = rgb.data();
  auto move_row = [&](std::uint32_t r) {
    std::memmove(base + (std::size_t{dy} + r) * stride + std::size_t{dx} * 3,
                 base + (std::size_t{sy} + r) * stride + std::size_t{sx} * 3, bytes);
  };
  // Moving down reads rows before they are overwritten when going bottom-up, moving up when
  // going top-down; memmove covers the overlap within one row.
  if (dy > sy) {
    for (std::uint32_t r = h; r-- > 0;) move_row(r);
  } else {
    for (std::uint32_t r = 0; r < h; ++r) move_row(r);
  }
  return true;
}

std::vector<std::uint8_t> Picture::rgba() const {
  const std::size_t pixels = rgb.size() / 3;
  std::vector<std::uint8_t> out(pixels * 4);
  const std::uint8_t* in = rgb.data();
  std::uint8_t* o = out.data();
  for (std::size_t i = 0; i < pixels; ++i, in += 3, o += 4) {
    o[0] = in[0];
    o[1] = in[1];
    o[2] = in[2];
    o[3] = 255;
  }
  return out;
}

}  // namespace standin
