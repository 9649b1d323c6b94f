// Frame decoding at the largest picture: a full frame, a BLAKE3 patch that damages 1% of
// the picture (against the digest alone, which is its one unavoidable full pass), and a
// same frame.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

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

// 1% of the picture in ten rectangles spread over it.
std::vector<Rect> one_percent(std::uint32_t i) {
  std::vector<Rect> rects;
  for (std::uint32_t k = 0; k < 10; ++k) {
    rects.push_back({(k * 353 + i * 17) % (W - 288), (k * 211 + i * 13) % (H - 29), 288, 29});
  }
  return rects;
}

Chain make_chain(bool patches, std::size_t length) {
  FrameEncoder enc;
  Chain c;
  Built full = enc.full(screen());
  c.full = json::write(full.message);
  enc.accept(full);
  for (std::uint32_t i = 0; i < length; ++i) {
    Built b;
    if (patches) {
      Picture next = enc.picture();
      const auto rects = one_percent(i);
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

void BM_DecodeFull4K(benchmark::State& state) {
  FrameEncoder enc;
  const std::string full = json::write(enc.full(screen()).message);
  decoder::Decoder d;
  decoder::Frame frame;
  for (auto _ : state) {
    d.reset();
    if (d.decode_frame(full, false, frame) != decoder::Error::none) {
      state.SkipWithError("refused");
      return;
    }
  }
  state.SetBytesProcessed(
      static_cast<std::int64_t>(static_cast<std::size_t>(state.iterations()) * full.size()));
  state.counters["line_MB"] = static_cast<double>(full.size()) / 1e6;
}
BENCHMARK(BM_DecodeFull4K)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DecodePatch1Percent4K(benchmark::State& state) {
  static const Chain c = make_chain(true, 40);
  run_chain(state, c, false);
}
BENCHMARK(BM_DecodePatch1Percent4K)->Unit(benchmark::kMillisecond)->UseRealTime();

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

}  // namespace

BENCHMARK_MAIN();
