// One 3840 × 2160 frame through the viewer's whole client path — the reply read from a
// loopback connection, copied into liborvix_web.so, decoded, and the picture handed to the
// screen (what changed copied out into one of the client's images) — against the decoder
// alone on the same message (Decoder::decode_frame), for a full frame and for patches that
// damage 1% of the picture. The client path is timed from the instant the host has handed
// the reply's last byte to the system (as the viewer screen's benchmark is) to the picture
// in the client's hands; the round trip besides also counts writing the request and the
// host's answer, in which the client brings its free image up to date. The client
// benchmarks count the bytes copied out per frame; at the end the client/decoder ratios are
// printed (the goal for the patch, from the reply: at most 1.25).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QCoreApplication>

#include "app/viewer/client.h"
#include "decoder/decoder.h"
#include "patch_stream.h"

namespace {

using patch_stream::H;
using patch_stream::LineServer;
using patch_stream::message;
using patch_stream::W;
using standin::Rect;

constexpr std::size_t kChain = 40;

const patch_stream::Chain& chain() {
  static const patch_stream::Chain c = patch_stream::makeChain(kChain);
  return c;
}

void ensureApp() {
  static int argc = 1;
  static char name[] = "viewer_bench";
  static char* argv[] = {name, nullptr};
  if (QCoreApplication::instance() == nullptr) new QCoreApplication(argc, argv);
}

// What is measured: full frames (each after a reset), the first 1% patch after a full
// frame, or the patches that follow it (the steady state of a patch stream). The first
// patch is set apart because it makes the client write its second image whole, as it does
// after every full frame; in the patch stream it is decoded untimed.
enum class Mode { full, firstPatch, patches };

using Clock = std::chrono::steady_clock;
using Seconds = std::optional<double>;  // a frame's measured time, none when it was refused

// Measures `mode` over a path: full() resets and takes a full frame, patch() the next
// patch of the chain, each returning its measured time; copied() is the bytes copied out
// so far.
template <class Path>
void measure(benchmark::State& state, Mode mode, Path& path) {
  std::size_t done = kChain;  // patches taken since the last full frame
  std::uint64_t copied = 0;
  std::uint64_t frames = 0;
  for (auto _ : state) {
    bool ok = true;
    if (mode != Mode::full && (mode == Mode::firstPatch || done == kChain)) {
      ok = path.full().has_value();
      done = 0;
      if (ok && mode == Mode::patches) ok = path.patch(done++).has_value();
    }
    const std::uint64_t before = path.copied();
    Seconds took;
    if (ok) took = mode == Mode::full ? path.full() : path.patch(done++);
    if (!took) {
      state.SkipWithError("frame refused");
      return;
    }
    state.SetIterationTime(*took);
    copied += path.copied() - before;
    ++frames;
  }
  if (copied > 0) {
    state.counters["copied_MB_per_frame"] =
        static_cast<double>(copied) / 1e6 / static_cast<double>(frames);
  }
}

// The client path against a LineServer, timed from the reply or over the whole round trip.
// Like the viewer screen, it holds the image on show until the next one arrives.
class ClientPath {
 public:
  explicit ClientPath(bool roundTrip) : roundTrip_(roundTrip) {
    ensureApp();
    ::setenv("ORVIX_LIB", ORVIX_WEB_PATH, 1);
    connection::setEndpoint(QStringLiteral("orvix://127.0.0.1:%1#%2")
                                .arg(server_.port())
                                .arg(QString(64, QLatin1Char('e'))));
    client_ = std::make_unique<viewer::OrvixClient>();
  }
  Seconds full() {
    client_->reset();
    return next("full");
  }
  Seconds patch(std::size_t) { return next("patch"); }
  std::uint64_t copied() const {
    const viewer::DecoderBinding* binding = client_->transport().binding();
    return binding == nullptr ? 0 : binding->imageStats().bytesCopied;
  }

 private:
  Seconds next(const char* kind) {
    const Clock::time_point asked = Clock::now();
    // The instant the frame is handed over, not when this wait has wound down.
    Clock::time_point handed;
    bool ok = false;
    QCoro::waitFor(client_->next().then([&](auto frame) {
      handed = Clock::now();
      ok = frame.ok() && frame->kind == QLatin1String(kind);
      if (ok) shown_ = std::move(frame->image);
    }));
    if (!ok) return std::nullopt;
    benchmark::DoNotOptimize(shown_.constBits());
    const Clock::time_point from = roundTrip_ ? asked : server_.lastSent();
    return std::chrono::duration<double>(handed - from).count();
  }

  bool roundTrip_;
  LineServer server_{chain()};
  std::unique_ptr<viewer::OrvixClient> client_;
  QImage shown_;
};

class DecoderPath {
 public:
  Seconds full() {
    decoder_.reset();
    return decode(chain().full);
  }
  Seconds patch(std::size_t i) { return decode(chain().patches[i]); }
  std::uint64_t copied() const { return 0; }

 private:
  Seconds decode(const std::string& line) {
    const Clock::time_point start = Clock::now();
    if (decoder_.decode_frame(message(line), false, frame_) != decoder::Error::none)
      return std::nullopt;
    return std::chrono::duration<double>(Clock::now() - start).count();
  }

  decoder::Decoder decoder_;
  decoder::Frame frame_;
};

void clientPath(benchmark::State& state, Mode mode, bool roundTrip = false) {
  chain();
  ClientPath path(roundTrip);
  measure(state, mode, path);
}

void decoderAlone(benchmark::State& state, Mode mode) {
  chain();
  DecoderPath path;
  measure(state, mode, path);
}

// The copy out alone, into the images the screen is handed: the whole picture (a full
// frame), and the changes of 1% patches while the previous image is still held (as the
// client's reference for "same" frames holds it), so each image is written every other
// frame with the changes of two.
void BM_ImageCopy4K(benchmark::State& state) {
  const std::vector<std::uint8_t> rgba(std::size_t{W} * H * 4, 7);
  viewer::FrameImages images;
  for (auto _ : state) {
    images.changedEverything();
    auto image = images.picture(rgba.data(), rgba.size(), W, H);
    benchmark::DoNotOptimize(image->constBits());
  }
}

void BM_ImagePatch1Percent4K(benchmark::State& state) {
  const std::vector<std::uint8_t> rgba(std::size_t{W} * H * 4, 7);
  viewer::FrameImages images;
  QImage held;
  for (std::uint32_t i = 0; i < 2; ++i) held = *images.picture(rgba.data(), rgba.size(), W, H);
  std::uint32_t i = 0;
  for (auto _ : state) {
    std::vector<viewer::ChangedRect> rects;
    for (const Rect& r : patch_stream::onePercent(i++ % kChain))
      rects.push_back({r.x, r.y, r.w, r.h});
    images.changed(rects);
    auto image = images.picture(rgba.data(), rgba.size(), W, H);
    benchmark::DoNotOptimize(image->constBits());
    held = std::move(*image);
  }
}

void BM_DecoderFull4K(benchmark::State& state) { decoderAlone(state, Mode::full); }
void BM_ClientFull4K(benchmark::State& state) { clientPath(state, Mode::full); }
void BM_DecoderFirstPatch4K(benchmark::State& state) { decoderAlone(state, Mode::firstPatch); }
void BM_ClientFirstPatch4K(benchmark::State& state) { clientPath(state, Mode::firstPatch); }
void BM_DecoderPatch1Percent4K(benchmark::State& state) { decoderAlone(state, Mode::patches); }
void BM_ClientPatch1Percent4K(benchmark::State& state) { clientPath(state, Mode::patches); }
void BM_RoundTripPatch1Percent4K(benchmark::State& state) {
  clientPath(state, Mode::patches, true);
}

BENCHMARK(BM_DecoderFull4K)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_ClientFull4K)->Unit(benchmark::kMillisecond)->UseManualTime();
// Each iteration decodes a full frame untimed: a few suffice.
BENCHMARK(BM_DecoderFirstPatch4K)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);
BENCHMARK(BM_ClientFirstPatch4K)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);
BENCHMARK(BM_DecoderPatch1Percent4K)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_ClientPatch1Percent4K)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_RoundTripPatch1Percent4K)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_ImageCopy4K)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ImagePatch1Percent4K)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  return patch_stream::runWithRatios(
      argc, argv,
      {{"client/decoder, full frame", "BM_ClientFull4K", "BM_DecoderFull4K"},
       {"client/decoder, first patch after a full frame", "BM_ClientFirstPatch4K",
        "BM_DecoderFirstPatch4K"},
       {"client/decoder, 1% patch from the reply (goal: at most 1.25)", "BM_ClientPatch1Percent4K",
        "BM_DecoderPatch1Percent4K"},
       {"client/decoder, 1% patch over the round trip", "BM_RoundTripPatch1Percent4K",
        "BM_DecoderPatch1Percent4K"}});
}
