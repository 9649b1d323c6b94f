// PNG throughput on screen-like pictures (1920×1080 RGBA, 3840×2160 RGB); bytes are raw
// pixels. The anchor: libspng at zlib level 1 with the Up filter, and its decode of the
// 3840×2160 one. Then the deflate engines alone on the Up-filtered rows of the 1080p
// picture, one thread each (zlib level 1, libdeflate, ISA-L), and the strip encoder: a new
// picture each time, the same picture again, and a picture where a 256×32 area changes
// each time. Strip encodes report wall time and process CPU time (the worker pool works
// for them).
#include "png/png_reader.h"
#include "png/png_writer.h"
#include "png/strip_encoder.h"

#include <benchmark/benchmark.h>
#include <isa-l/igzip_lib.h>
#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <vector>

namespace {

// A desktop: flat background, windows with title bars, lines of text-like glyph runs, a few
// noisy icons and one photo-like area.
std::vector<std::uint8_t> screen(std::uint32_t w, std::uint32_t h, std::size_t channels) {
  // Every byte starts at 255 and put writes just the first three of a pixel, so with four channels
  // alpha stays opaque without being set anywhere.
  std::vector<std::uint8_t> px(std::size_t{w} * h * channels, 255);
  // The fixed seed makes each call with the same size and channel count draw the same picture, so
  // times and compressed sizes can be compared between engines and runs.
  std::uint32_t seed = 2024;
  auto rnd = [&seed] {
    // Unsigned arithmetic wraps modulo 2^32. The low bits of such a generator repeat quickly (the
    // lowest one simply alternates), so the shift drops the bottom eight before callers take small
    // remainders.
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
  // x1 and y1 are exclusive, and the rectangle is clipped to the picture before the loops start.
  auto fill = [&](std::uint32_t x0, std::uint32_t y0, std::uint32_t x1, std::uint32_t y1,
                  std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    for (std::uint32_t y = y0; y < std::min(y1, h); ++y)
      for (std::uint32_t x = x0; x < std::min(x1, w); ++x) put(x, y, r, g, b);
  };
  // Anti-aliased glyphs: a small alphabet of grey-level bitmaps that text lines repeat.
  constexpr std::uint32_t kGlyphs = 64, kGlyphW = 8, kGlyphH = 12;
  // 246 is also the grey of the window bodies. The text loop treats it as "no ink", so the two
  // values must change together.
  std::vector<std::uint8_t> glyphs(kGlyphs * kGlyphW * kGlyphH, 246);
  for (std::uint32_t g = 0; g < kGlyphs; ++g)
    for (int stroke = 0; stroke < 3; ++stroke) {
      // These ranges keep a stroke inside its 8×12 cell: a vertical one covers rows from + 1 to
      // from + 6, at most 10, and a horizontal one lies in row at + 3, from 4 to 8. A horizontal
      // stroke wraps round in x: from = 4 gives columns 4, 5, 6, 7, 0, 1.
      const std::uint32_t vertical = rnd() % 2, at = 1 + rnd() % 5, from = 1 + rnd() % 4;
      for (std::uint32_t i = from; i < from + 6; ++i) {
        const std::uint32_t gx = vertical ? at : i % kGlyphW, gy = vertical ? i + 1 : at + 3;
        glyphs[(g * kGlyphH + gy) * kGlyphW + gx] = 30;
        // In a horizontal stroke the next step overwrites this grey with 30, so it remains just
        // past the stroke's end. A vertical stroke keeps it along its whole right side.
        if (gx + 1 < kGlyphW) glyphs[(g * kGlyphH + gy) * kGlyphW + gx + 1] = 150;  // edge
      }
    }
  fill(0, 0, w, h, 32, 72, 120);
  // Integer scale for the whole layout, which is laid out in 1920×1080 units. A width below 1920
  // would give 0, and everything but the background would collapse to nothing.
  const std::uint32_t s = w / 1920;  // 1 or 2
  // Later windows overlap earlier ones. The fourth spans x from 1320 to 2220 at scale 1, so it
  // runs off the right edge and relies on the clipping in fill and put.
  for (int win = 0; win < 4; ++win) {
    const std::uint32_t x0 = (60 + static_cast<std::uint32_t>(win) * 420) * s;
    const std::uint32_t y0 = (40 + static_cast<std::uint32_t>(win) * 90) * s;
    const std::uint32_t x1 = x0 + 900 * s;
    const std::uint32_t y1 = y0 + 640 * s;
    fill(x0, y0, x1, y1, 246, 246, 246);
    fill(x0, y0, x1, y0 + 30 * s, 60, 60, 64);
    for (std::uint32_t y = y0 + 50 * s; y + 14 * s < y1; y += 20 * s) {  // text lines
      std::uint32_t x = x0 + 16 * s;
      // A word has at most 9 letters, 72 units wide, so reserving 80 keeps every word that is
      // started inside the window.
      while (x + 80 * s < x1) {
        const std::uint32_t letters = 2 + rnd() % 8;
        for (std::uint32_t l = 0; l < letters; ++l, x += kGlyphW * s) {
          const std::uint8_t* glyph = glyphs.data() + (rnd() % kGlyphs) * kGlyphW * kGlyphH;
          for (std::uint32_t gy = 0; gy < kGlyphH * s; ++gy)
            for (std::uint32_t gx = 0; gx < kGlyphW * s; ++gx) {
              // Dividing by s enlarges the glyph without smoothing: at scale 2 each bitmap pixel
              // becomes a 2×2 block.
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
  // Painted after the windows, so it covers parts of the last three. Each channel is a slow
  // gradient plus noise from 0 to 7, and the cast wraps it modulo 256: at x = 1300, y = 600 red
  // starts from 475, stored as 219.
  const std::uint32_t px0 = 1300 * s, py0 = 600 * s;  // photo-like area
  for (std::uint32_t y = py0; y < std::min(py0 + 400 * s, h); ++y)
    for (std::uint32_t x = px0; x < std::min(px0 + 560 * s, w); ++x)
      put(x, y, static_cast<std::uint8_t>((x + y) / 4 + rnd() % 8),
          static_cast<std::uint8_t>(y / 3 + rnd() % 8),
          static_cast<std::uint8_t>(x / 5 + rnd() % 8));
  fill(0, h - 40 * s, w, h, 24, 24, 28);  // task bar
  return px;
}

// The numeric value of ch serves as the bytes per pixel. The picture is built before the timed
// loop, so drawing it costs no measured time.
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

// The file is encoded once, outside the timing. A new Reader in each iteration makes the opening
// part of the measured decode.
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

// The rows with their filter bytes, each row Up-filtered (the first one as it is).
std::vector<std::uint8_t> up_filtered(const std::vector<std::uint8_t>& px, std::size_t row) {
  // px must hold whole rows of `row` bytes. The result is one byte per row longer: 8,294,400 bytes
  // of 1080p RGBA become 8,295,480.
  const std::size_t h = px.size() / row;
  std::vector<std::uint8_t> f(h * (row + 1));
  for (std::size_t y = 0; y < h; ++y) {
    std::uint8_t* o = f.data() + y * (row + 1);
    // PNG filter types: 0 is None, 2 is Up.
    o[0] = y == 0 ? 0 : 2;
    for (std::size_t i = 0; i < row; ++i) {
      const std::uint8_t above = y == 0 ? 0 : px[(y - 1) * row + i];
      // The difference is taken modulo 256, as PNG filtering requires: 10 below 250 is stored as
      // 16. It uses the unfiltered row above, which is why the output goes to a separate buffer.
      o[1 + i] = static_cast<std::uint8_t>(px[y * row + i] - above);
    }
  }
  return f;
}

enum class Engine { zlib, libdeflate, isal };

// The benchmark argument is the compression level. Filtering and allocation happen before the
// loop, so the engines are timed on compression alone.
void BM_Deflate1080p(benchmark::State& state, Engine engine) {
  const int level = static_cast<int>(state.range(0));
  const auto pixels = screen(1920, 1080, 4);
  const auto filtered = up_filtered(pixels, 1920 * 4);
  std::vector<std::uint8_t> out(filtered.size() * 2 + 65536);
  // Stays null for the other two engines, so their early returns on failure have no compressor to
  // free.
  libdeflate_compressor* deflater =
      engine == Engine::libdeflate ? libdeflate_alloc_compressor(level) : nullptr;
  static const std::uint32_t kIsalBuffer[] = {ISAL_DEF_LVL0_DEFAULT, ISAL_DEF_LVL1_DEFAULT,
                                              ISAL_DEF_LVL2_DEFAULT, ISAL_DEF_LVL3_DEFAULT};
  // The engine check also guards the index: libdeflate runs at level 4, which is past the end of
  // this four-entry table.
  std::vector<std::uint8_t> level_buffer(engine == Engine::isal ? kIsalBuffer[level] : 0);
  std::size_t size = 0;
  for (auto _ : state) {
    switch (engine) {
      case Engine::zlib: {
        // compress2 takes the capacity in n and overwrites it with the compressed size, so n must
        // be set again for each call.
        uLongf n = out.size();
        if (compress2(out.data(), &n, filtered.data(), filtered.size(), level) != Z_OK) {
          return state.SkipWithError("zlib failed");
        }
        size = n;
        break;
      }
      case Engine::libdeflate:
        size = libdeflate_zlib_compress(deflater, filtered.data(), filtered.size(), out.data(),
                                        out.size());
        break;
      case Engine::isal: {
        isal_zstream z;
        isal_deflate_init(&z);
        z.level = static_cast<std::uint32_t>(level);
        z.level_buf = level_buffer.data();
        z.level_buf_size = static_cast<std::uint32_t>(level_buffer.size());
        // Adds the zlib header and trailer, so all three engines produce the same kind of stream.
        z.gzip_flag = IGZIP_ZLIB;
        z.end_of_stream = 1;
        z.next_in = const_cast<std::uint8_t*>(filtered.data());
        z.avail_in = static_cast<std::uint32_t>(filtered.size());
        z.next_out = out.data();
        z.avail_out = static_cast<std::uint32_t>(out.size());
        // COMP_OK alone does not prove that the whole input was taken, as the call also returns it
        // when the output fills up; hence the check on avail_in.
        if (isal_deflate(&z) != COMP_OK || z.avail_in != 0) {
          return state.SkipWithError("ISA-L failed");
        }
        size = z.total_out;
        break;
      }
    }
    benchmark::DoNotOptimize(out.data());
  }
  if (deflater) libdeflate_free_compressor(deflater);
  state.counters["deflate_bytes"] = static_cast<double>(size);
  // Counts raw pixels without the filter bytes, so the rate can be set beside those of the PNG
  // benchmarks.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(pixels.size()));
}
BENCHMARK_CAPTURE(BM_Deflate1080p, zlib, Engine::zlib)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Deflate1080p, libdeflate, Engine::libdeflate)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Unit(benchmark::kMillisecond);
// ISA-L levels 0 to 3, exactly the entries of kIsalBuffer.
BENCHMARK_CAPTURE(BM_Deflate1080p, isal, Engine::isal)
    ->DenseRange(0, 3)
    ->Unit(benchmark::kMillisecond);

// fresh also feeds the same pixels every time; it differs from unchanged just in the flag given to
// the StripEncoder constructor.
enum class Next { fresh, unchanged, small_change };

void strip_bench(benchmark::State& state, std::uint32_t w, std::uint32_t h, png::Channels ch,
                 Next next) {
  const auto base = screen(w, h, static_cast<std::size_t>(ch));
  auto pixels = base;
  const std::size_t row = std::size_t{w} * static_cast<std::size_t>(ch);
  png::StripEncoder encoder(next != Next::fresh);
  std::vector<std::uint8_t> out;
  // This untimed encode gives the encoder a previous picture, so the loop does not include the
  // first pass.
  if (!encoder.encode(pixels, w, h, ch, out)) return state.SkipWithError("encode failed");
  std::uint32_t i = 0;
  for (auto _ : state) {
    if (next == Next::small_change) {  // a 256×32 area somewhere else each time
      ++i;
      // The remainders keep the area inside the picture. At 1920 wide x0 stays below 1664: i = 1
      // gives 97, and i = 18 gives 1746 % 1664 = 82. The edit is part of the measured time.
      const std::size_t x0 = (i * 97) % (w - 256), y0 = (i * 61) % (h - 32);
      const std::size_t bpp = static_cast<std::size_t>(ch);
      for (std::size_t y = y0; y < y0 + 32; ++y)
        for (std::size_t x = x0 * bpp; x < (x0 + 256) * bpp; ++x)
          pixels[y * row + x] = static_cast<std::uint8_t>(base[y * row + x] ^ (i & 1 ? 0x30 : 0));
    }
    if (!encoder.encode(pixels, w, h, ch, out)) return state.SkipWithError("encode failed");
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["png_bytes"] = static_cast<double>(out.size());
  // Describes the last encode, not a sum over the iterations.
  state.counters["strips_encoded"] = static_cast<double>(encoder.last_counts().encoded);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(pixels.size()));
}

void BM_StripEncodeRgba1080p(benchmark::State& state) {
  strip_bench(state, 1920, 1080, png::Channels::rgba, Next::fresh);
}
void BM_StripEncodeRgb2160p(benchmark::State& state) {
  strip_bench(state, 3840, 2160, png::Channels::rgb, Next::fresh);
}
void BM_StripEncodeUnchangedRgba1080p(benchmark::State& state) {
  strip_bench(state, 1920, 1080, png::Channels::rgba, Next::unchanged);
}
void BM_StripEncodeSmallChangeRgba1080p(benchmark::State& state) {
  strip_bench(state, 1920, 1080, png::Channels::rgba, Next::small_change);
}
// UseRealTime bases the iteration count and the byte rate on wall time; CPU time summed over the
// pool's threads would understate the throughput.
BENCHMARK(BM_StripEncodeRgba1080p)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();
BENCHMARK(BM_StripEncodeRgb2160p)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();
BENCHMARK(BM_StripEncodeUnchangedRgba1080p)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();
BENCHMARK(BM_StripEncodeSmallChangeRgba1080p)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

}  // namespace

// Stays outside the unnamed namespace, because a main defined in there would not be the program's
// entry point.
BENCHMARK_MAIN();
