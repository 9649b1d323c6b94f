// The host side's per-frame cost: a 1920 × 1080 desktop with 1% changed, captured from a
// private Xvfb through shared memory and written as a patch frame; a full 3840 × 2160
// frame written, against libspng's own encode of that picture.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "../tests/host/xvfb_server.h"
#include "host/frame_writer.h"
#include "host/x11/capture.h"
#include "host/x11/display.h"
#include "png/png_writer.h"

namespace {

// A screen-like picture: flat panels, text-like stripes and a gradient.
std::vector<std::uint8_t> screen(std::uint32_t w, std::uint32_t h) {
  std::vector<std::uint8_t> rgb(std::size_t{w} * h * 3);
  for (std::uint32_t y = 0; y < h; ++y) {
    for (std::uint32_t x = 0; x < w; ++x) {
      std::uint8_t* p = &rgb[(std::size_t{y} * w + x) * 3];
      // Stripes fill one band of 14 rows in three, and inside a band 4 of every 11 neighbouring
      // pixels are dark: at y = 0 these are x = 0, 2, 5 and 8, then the pattern repeats.
      const bool text = (y / 14) % 3 == 0 && (x * 7 + y) % 11 < 4;
      // At 3840 × 2160 the first byte climbs from 200 to 223 and the second falls from 210 to 193,
      // so the casts to a byte lose nothing.
      p[0] = text ? 30 : static_cast<std::uint8_t>(200 + (x / 160));
      p[1] = text ? 30 : static_cast<std::uint8_t>(210 - (y / 120));
      p[2] = text ? 40 : 230;
    }
  }
  return rgb;
}

// 1% of the picture in ten rectangles, moved on every frame.
void scribble(std::vector<std::uint8_t>& rgb, std::uint32_t w, std::uint32_t h, std::uint32_t i) {
  for (std::uint32_t k = 0; k < 10; ++k) {
    // The modulus keeps the rectangle inside the picture and needs w above 144 and h above 14. At
    // 1920 wide, k = 6 and i = 1 give 2135 % 1776 = 359. Ten areas of 144 × 14 make 20,160 of
    // 2,073,600 pixels.
    const std::uint32_t rx = (k * 353 + i * 17) % (w - 144);
    const std::uint32_t ry = (k * 211 + i * 13) % (h - 14);
    for (std::uint32_t y = ry; y < ry + 14; ++y) {
      // Just the first of a pixel's three bytes changes. XOR with a nonzero value always alters
      // it, and a second XOR brings it back.
      for (std::uint32_t x = rx; x < rx + 144; ++x) rgb[(std::size_t{y} * w + x) * 3] ^= 0x5A;
    }
  }
}

void BM_PatchFrame1080p1Percent(benchmark::State& state) {
  constexpr std::uint32_t W = 1920, H = 1080;
  std::vector<std::uint8_t> rgb = screen(W, H);
  host::FrameWriter writer;
  const host::FrameSide side{1, "Desktop", 0, 0, "[]", {}};
  std::string out;
  // Written before timing starts, so the first timed pass already has a frame whose seq it can
  // name as its base.
  writer.write({rgb, W, H}, std::nullopt, side, out);
  std::uint32_t i = 0;
  for (auto _ : state) {
    // Changing the picture happens inside the timed loop, so its cost is part of the result.
    scribble(rgb, W, H, ++i);
    writer.write({rgb, W, H}, writer.seq(), side, out);
    benchmark::DoNotOptimize(out.data());
  }
}

void BM_CaptureAndPatch1080p1Percent(benchmark::State& state) {
  // Declared first so that it is destroyed last: the display connects to this server, and the
  // capture is made from the display.
  hosttest::XvfbServer server("1920x1080x24");
  auto display = host::x11::Display::open(server.display());
  if (!display) {
    state.SkipWithError("no Xvfb");
    return;
  }
  auto capture = host::x11::Capture::make(*display.value());
  // A capture without shared memory would time a different path, so the case is skipped instead of
  // reporting a figure for it.
  if (!capture || !capture.value()->sharedMemory()) {
    state.SkipWithError("no shared memory capture");
    return;
  }
  host::FrameWriter writer;
  const host::FrameSide side{1, "Desktop", 0, 0, "[]", {}};
  std::vector<std::uint8_t> rgb;
  std::string out;
  const host::x11::Area area{0, 0, 1920, 1080};
  capture.value()->grab(area, rgb);
  writer.write({rgb, 1920, 1080}, std::nullopt, side, out);
  for (auto _ : state) {
    if (!capture.value()->grab(area, rgb)) {
      state.SkipWithError("capture failed");
      return;
    }
    scribble(rgb, 1920, 1080, static_cast<std::uint32_t>(state.iterations()));
    writer.write({rgb, 1920, 1080}, writer.seq(), side, out);
    benchmark::DoNotOptimize(out.data());
  }
}

void BM_FullFrame4K(benchmark::State& state) {
  constexpr std::uint32_t W = 3840, H = 2160;
  const std::vector<std::uint8_t> rgb = screen(W, H);
  const host::FrameSide side{1, "Desktop", 0, 0, "[]", {}};
  std::string out;
  for (auto _ : state) {
    // A new writer on each pass means no earlier frame can be drawn on; its construction and
    // destruction are timed too.
    host::FrameWriter writer;
    writer.write({rgb, W, H}, std::nullopt, side, out);
    benchmark::DoNotOptimize(out.data());
  }
}

void BM_LibspngEncode4K(benchmark::State& state) {
  constexpr std::uint32_t W = 3840, H = 2160;
  const std::vector<std::uint8_t> rgb = screen(W, H);
  std::vector<std::uint8_t> file;
  for (auto _ : state) {
    png::encode(rgb, W, H, png::Channels::rgb, file);
    benchmark::DoNotOptimize(file.data());
  }
}

BENCHMARK(BM_PatchFrame1080p1Percent)->Unit(benchmark::kMillisecond);
// Xvfb works in a process of its own, so its share of a capture shows in the wall time and not in
// the CPU time.
BENCHMARK(BM_CaptureAndPatch1080p1Percent)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullFrame4K)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibspngEncode4K)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
