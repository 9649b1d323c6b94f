// Frame decoding at the largest picture: full frames of a screen-like and of an
// incompressible picture (against libspng's decode of the same PNG plus the digest, the two
// passes a full frame cannot avoid), BLAKE3 patches that damage 1% of the picture in
// several shapes (against the digest of the whole canvas, which they avoid), and a same
// frame; a patch and a same frame also in agent mode (the frame carries the RGBA picture),
// where handing the picture over should cost next to nothing.
#include <benchmark/benchmark.h>
#include <spng.h>

#include <string>
#include <vector>

#include "base64/base64.h"
#include "decoder/decoder.h"
#include "digest/digest.h"
#include "json/writer.h"
#include "standin/frame_encoder.h"

namespace {

using standin::Built;
using standin::FrameEncoder;
using standin::Picture;
using standin::Rect;

constexpr std::uint32_t W = 3840, H = 2160;

// A chain of frames that one decoder accepts in order after `full`.
struct Chain {
  std::string full;
  std::vector<std::string> frames;
};

const Picture& screen() {
  static const Picture p = Picture::screen(W, H, 7);
  return p;
}

// About 1% of the picture in one of these shapes, moved a little from frame to frame:
// ten 288 × 29 rectangles spread over it, ten wide ones (1920 × 4), ten tall ones (29 × 288),
// ten columns of every row (4 × 2160), one strip of whole rows (3840 × 22).
enum Shape { spread, wide, tall, columns, strip };
constexpr const char* kShapeNames[] = {"spread", "wide", "tall", "columns", "strip"};

std::vector<Rect> one_percent(std::uint32_t i, Shape shape = spread) {
  static constexpr Rect kSizes[] = {
      {0, 0, 288, 29}, {0, 0, 1920, 4}, {0, 0, 29, 288}, {0, 0, 4, 2160}, {0, 0, 3840, 22}};
  const Rect size = kSizes[shape];
  std::vector<Rect> rects;
  for (std::uint32_t k = 0; k < (shape == strip ? 1 : 10); ++k) {
    rects.push_back({(k * 353 + i * 17) % (W - size.w + 1), (k * 211 + i * 13) % (H - size.h + 1),
                     size.w, size.h});
  }
  return rects;
}

Chain make_chain(bool patches, std::size_t length, Shape shape = spread) {
  FrameEncoder enc;
  Chain c;
  Built full = enc.full(screen());
  c.full = json::write(full.message);
  enc.accept(full);
  for (std::uint32_t i = 0; i < length; ++i) {
    Built b;
    if (patches) {
      Picture next = enc.picture();
      const auto rects = one_percent(i, shape);
      for (const Rect& r : rects) next.scribble(r, i);
      b = enc.patch_lz4(next, rects);
    } else {
      b = enc.same();
    }
    c.frames.push_back(json::write(b.message));
    enc.accept(b);
  }
  return c;
}

// Decodes the chain's frames in a loop, starting again from the full frame (untimed)
// whenever the chain runs out.
void run_chain(benchmark::State& state, const Chain& c, bool keep_pixels) {
  decoder::Decoder d;
  decoder::Frame frame;
  std::size_t i = c.frames.size();
  std::size_t bytes = 0;
  for (auto _ : state) {
    if (i == c.frames.size()) {
      state.PauseTiming();
      d.reset();
      if (d.decode_frame(c.full, keep_pixels, frame) != decoder::Error::none) {
        state.SkipWithError("full frame refused");
        return;
      }
      i = 0;
      state.ResumeTiming();
    }
    if (d.decode_frame(c.frames[i], keep_pixels, frame) != decoder::Error::none) {
      state.SkipWithError("frame refused");
      return;
    }
    bytes += c.frames[i].size();
    ++i;
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}

const Picture& noise() {
  static const Picture p = Picture::noise(W, H, 7);
  return p;
}

// Full frames of the screen picture (0) or of the noise (1), decoded after a reset.
void BM_DecodeFull4K(benchmark::State& state) {
  FrameEncoder enc;
  const std::string line = json::write(enc.full(state.range(0) ? noise() : screen()).message);
  // As the library holds a reply: followed by the reader's padding, parsed in place.
  const std::string padded = line + std::string(json::kPadding, ' ');
  const std::string_view full(padded.data(), line.size());
  decoder::Decoder d;
  decoder::Frame frame;
  for (auto _ : state) {
    d.reset();
    if (d.decode_frame(full, false, frame, true) != decoder::Error::none) {
      state.SkipWithError("refused");
      return;
    }
  }
  state.SetBytesProcessed(
      static_cast<std::int64_t>(static_cast<std::size_t>(state.iterations()) * full.size()));
  state.counters["line_MB"] = static_cast<double>(full.size()) / 1e6;
}
BENCHMARK(BM_DecodeFull4K)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The anchor of a full frame: libspng decoding the same PNG file into a reused buffer,
// then the BLAKE3 digest of the result.
void BM_SpngDecodePlusDigest4K(benchmark::State& state) {
  const Picture& p = state.range(0) ? noise() : screen();
  std::vector<std::uint8_t> file;
  if (!base64::decode(FrameEncoder::png_block(p, {0, 0, W, H})[2].get<std::string>(), file)) {
    state.SkipWithError("no PNG");
    return;
  }
  std::vector<std::uint8_t> out(p.rgb.size());
  for (auto _ : state) {
    spng_ctx* ctx = spng_ctx_new(0);
    spng_set_png_buffer(ctx, file.data(), file.size());
    const int rc = spng_decode_image(ctx, out.data(), out.size(), SPNG_FMT_PNG, 0);
    spng_ctx_free(ctx);
    if (rc != 0) {
      state.SkipWithError("libspng refused");
      return;
    }
    benchmark::DoNotOptimize(digest::blake3(out));
  }
  state.counters["png_MB"] = static_cast<double>(file.size()) / 1e6;
}
BENCHMARK(BM_SpngDecodePlusDigest4K)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DecodePatch1Percent4K(benchmark::State& state) {
  const auto shape = static_cast<Shape>(state.range(0));
  static std::vector<Chain> chains(std::size(kShapeNames));
  if (chains[shape].frames.empty()) chains[shape] = make_chain(true, 40, shape);
  state.SetLabel(kShapeNames[shape]);
  run_chain(state, chains[shape], false);
}
BENCHMARK(BM_DecodePatch1Percent4K)
    ->DenseRange(spread, strip)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_Blake3Canvas4K(benchmark::State& state) {
  const Picture& p = screen();
  for (auto _ : state) benchmark::DoNotOptimize(digest::blake3(p.rgb));
  state.SetBytesProcessed(
      static_cast<std::int64_t>(static_cast<std::size_t>(state.iterations()) * p.rgb.size()));
}
BENCHMARK(BM_Blake3Canvas4K)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DecodeSame4K(benchmark::State& state) {
  static const Chain c = make_chain(false, 2000);
  run_chain(state, c, false);
}
BENCHMARK(BM_DecodeSame4K)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_DecodePatch1Percent4KKeepPixels(benchmark::State& state) {
  static const Chain c = make_chain(true, 40);
  run_chain(state, c, true);
}
BENCHMARK(BM_DecodePatch1Percent4KKeepPixels)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DecodeSame4KKeepPixels(benchmark::State& state) {
  static const Chain c = make_chain(false, 2000);
  run_chain(state, c, true);
}
BENCHMARK(BM_DecodeSame4KKeepPixels)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
