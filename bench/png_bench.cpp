// PNG throughput on screen-like pictures: encode at zlib level 1 with the Up filter
// (1920×1080 RGBA, 3840×2160 RGB) and decode of the 3840×2160 one. Bytes are raw pixels.
#include "png/png_reader.h"
#include "png/png_writer.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

namespace {

// A desktop: flat background, windows with title bars, lines of text-like glyph runs, a few
// noisy icons and one photo-like area.
std::vector<std::uint8_t> screen(std::uint32_t w, std::uint32_t h, std::size_t channels) {
  std::vector<std::uint8_t> px(std::size_t{w} * h * channels, 255);
  std::uint32_t seed = 2024;
  auto rnd = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
  };
  auto put = [&](std::uint32_t x, std::uint32_t y, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    if (x >= w || y >= h) return;  // windows may reach past the screen edge
    std::uint8_t* p = px.data() + (std::size_t{y} * w + x) * channels;
    p[0] = r;
    p[1] = g;
    p[2] = b;
  };
  auto fill = [&](std::uint32_t x0, std::uint32_t y0, std::uint32_t x1, std::uint32_t y1,
                  std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    for (std::uint32_t y = y0; y < std::min(y1, h); ++y)
      for (std::uint32_t x = x0; x < std::min(x1, w); ++x) put(x, y, r, g, b);
  };
  // Anti-aliased glyphs: a small alphabet of grey-level bitmaps that text lines repeat.
  constexpr std::uint32_t kGlyphs = 64, kGlyphW = 8, kGlyphH = 12;
  std::vector<std::uint8_t> glyphs(kGlyphs * kGlyphW * kGlyphH, 246);
  for (std::uint32_t g = 0; g < kGlyphs; ++g)
    for (int stroke = 0; stroke < 3; ++stroke) {
      const std::uint32_t vertical = rnd() % 2, at = 1 + rnd() % 5, from = 1 + rnd() % 4;
      for (std::uint32_t i = from; i < from + 6; ++i) {
        const std::uint32_t gx = vertical ? at : i % kGlyphW, gy = vertical ? i + 1 : at + 3;
        glyphs[(g * kGlyphH + gy) * kGlyphW + gx] = 30;
        if (gx + 1 < kGlyphW) glyphs[(g * kGlyphH + gy) * kGlyphW + gx + 1] = 150;  // edge
      }
    }
  fill(0, 0, w, h, 32, 72, 120);
  const std::uint32_t s = w / 1920;  // 1 or 2
  for (int win = 0; win < 4; ++win) {
    const std::uint32_t x0 = (60 + static_cast<std::uint32_t>(win) * 420) * s;
    const std::uint32_t y0 = (40 + static_cast<std::uint32_t>(win) * 90) * s;
    const std::uint32_t x1 = x0 + 900 * s;
    const std::uint32_t y1 = y0 + 640 * s;
    fill(x0, y0, x1, y1, 246, 246, 246);
    fill(x0, y0, x1, y0 + 30 * s, 60, 60, 64);
    for (std::uint32_t y = y0 + 50 * s; y + 14 * s < y1; y += 20 * s) {  // text lines
      std::uint32_t x = x0 + 16 * s;
      while (x + 80 * s < x1) {
        const std::uint32_t letters = 2 + rnd() % 8;
        for (std::uint32_t l = 0; l < letters; ++l, x += kGlyphW * s) {
          const std::uint8_t* glyph = glyphs.data() + (rnd() % kGlyphs) * kGlyphW * kGlyphH;
          for (std::uint32_t gy = 0; gy < kGlyphH * s; ++gy)
            for (std::uint32_t gx = 0; gx < kGlyphW * s; ++gx) {
              const std::uint8_t ink = glyph[(gy / s) * kGlyphW + gx / s];
              if (ink != 246) put(x + gx, y + gy, ink, ink, ink);
            }
        }
        x += 6 * s;
      }
    }
  }
  for (int icon = 0; icon < 12; ++icon) {
    const std::uint32_t x0 = 12 * s, y0 = (20 + static_cast<std::uint32_t>(icon) * 80) * s;
    for (std::uint32_t y = y0; y < y0 + 48 * s && y < h; ++y)
      for (std::uint32_t x = x0; x < x0 + 48 * s; ++x)
        put(x, y, static_cast<std::uint8_t>(rnd()), static_cast<std::uint8_t>(rnd()),
            static_cast<std::uint8_t>(rnd()));
  }
  const std::uint32_t px0 = 1300 * s, py0 = 600 * s;  // photo-like area
  for (std::uint32_t y = py0; y < std::min(py0 + 400 * s, h); ++y)
    for (std::uint32_t x = px0; x < std::min(px0 + 560 * s, w); ++x)
      put(x, y, static_cast<std::uint8_t>((x + y) / 4 + rnd() % 8),
          static_cast<std::uint8_t>(y / 3 + rnd() % 8),
          static_cast<std::uint8_t>(x / 5 + rnd() % 8));
  fill(0, h - 40 * s, w, h, 24, 24, 28);  // task bar
  return px;
}

void encode_bench(benchmark::State& state, std::uint32_t w, std::uint32_t h, png::Channels ch) {
  const auto pixels = screen(w, h, static_cast<std::size_t>(ch));
  std::vector<std::uint8_t> out;
  for (auto _ : state) {
    if (!png::encode(pixels, w, h, ch, out, {1, false})) state.SkipWithError("encode failed");
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["png_bytes"] = static_cast<double>(out.size());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(pixels.size()));
}

void BM_EncodeRgba1080p(benchmark::State& state) {
  encode_bench(state, 1920, 1080, png::Channels::rgba);
}
BENCHMARK(BM_EncodeRgba1080p)->Unit(benchmark::kMillisecond);

void BM_EncodeRgb2160p(benchmark::State& state) {
  encode_bench(state, 3840, 2160, png::Channels::rgb);
}
BENCHMARK(BM_EncodeRgb2160p)->Unit(benchmark::kMillisecond);

void BM_DecodeRgb2160p(benchmark::State& state) {
  const auto pixels = screen(3840, 2160, 3);
  std::vector<std::uint8_t> file;
  png::encode(pixels, 3840, 2160, png::Channels::rgb, file, {1, false});
  std::vector<std::uint8_t> out(pixels.size());
  for (auto _ : state) {
    png::Reader reader;
    if (!reader.open(file) || !reader.decode(out)) state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(pixels.size()));
}
BENCHMARK(BM_DecodeRgb2160p)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
