// From the reply's last byte to the picture painted: the viewer screen (OrvixViewer on the
// offscreen platform, at 1:1 in a window that shows the whole 3840 × 2160 picture) over a
// real loopback connection, for the 1% patches of a stream, timed from the instant the host
// handed the reply's last byte to the system to the end of the window's repaint that painted
// that frame (every widget of it painted, the surface flushed); against the decoder's own
// decode of the same patches (Decoder::decode_frame). At the end the ratio is printed (the
// goal: at most 1.5).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>

#include <QApplication>
#include <QWidget>

#include "app/net/endpoint.h"
#include "app/net/manual_clock.h"
#include "app/viewer/ui/orvix_viewer.h"
#include "app/viewer/viewer_session.h"
#include "app/viewer/viewer_state.h"
#include "decoder/decoder.h"
#include "paint_watch.h"
#include "patch_stream.h"

namespace {

using Clock = paint_watch::Clock;
using PaintWatch = paint_watch::PaintWatch<std::uint64_t>;
using viewer::detail::OrvixViewerState;

constexpr std::size_t kPatches = 100;  // timed in one run
// The patch after the full frame is shown untimed: it makes the screen's second image whole
// (viewer_bench measures that case on its own). The stream never comes back to its start.
constexpr std::size_t kChain = kPatches + 1;

const patch_stream::Chain& chain() {
  static const patch_stream::Chain c = patch_stream::makeChain(kChain);
  return c;
}

// The frame the image area drew, once it has drawn one.
std::optional<std::uint64_t> shownSeq(const OrvixViewerState& state) {
  if (const viewer::OrvixFrame* frame = state.shownFrame()) return frame->seq;
  return std::nullopt;
}

// Runs the event loop until a frame after `seq` has been painted; false after 5 s.
bool paintedAfter(const PaintWatch& watch, std::uint64_t seq) {
  return paint_watch::runUntil([&] { return watch.painted().value_or(0) > seq; });
}

void BM_ReplyToPaint1Percent4K(benchmark::State& state) {
  chain();
  ::setenv("ORVIX_LIB", ORVIX_WEB_PATH, 1);
  patch_stream::LineServer server(chain());
  connection::setEndpoint(QStringLiteral("orvix://127.0.0.1:%1#%2")
                              .arg(server.port())
                              .arg(QString(64, QLatin1Char('e'))));
  timing::ManualClock clock;  // the poll loop's pacing: each request leaves when told
  viewer::OrvixViewer screen(std::make_unique<OrvixViewerState>(clock, viewer::orvixSessions()));
  screen.resize(static_cast<int>(patch_stream::W), static_cast<int>(patch_stream::H) + 200);
  screen.show();
  screen.state().zoom(viewer::kZoomOne);
  const OrvixViewerState& viewerState = screen.state();
  const PaintWatch watch(screen.imageArea(), [&viewerState] { return shownSeq(viewerState); });
  screen.state().start();
  clock.advance(1);  // the first request: the full frame
  if (!paintedAfter(watch, 0)) {
    state.SkipWithError("no full frame painted");
    return;
  }
  clock.advance(OrvixViewerState::kViewMs);
  if (!paintedAfter(watch, watch.painted().value_or(0))) {
    state.SkipWithError("no first patch painted");
    return;
  }
  const QSize area = screen.imageArea()->size();
  if (area.width() < static_cast<int>(patch_stream::W) ||
      area.height() < static_cast<int>(patch_stream::H)) {
    state.SkipWithError("the view does not show the whole picture");
    return;
  }
  for (auto _ : state) {
    const std::uint64_t seq = watch.painted().value_or(0);
    // What the last frame left for the event loop (the bars' figures) is done first, as it
    // is in a session, whose requests leave at least 8 ms apart.
    QCoreApplication::processEvents();
    clock.advance(OrvixViewerState::kViewMs);  // the next request leaves
    if (!paintedAfter(watch, seq) || screen.state().shownFrame()->kind != QLatin1String("patch")) {
      state.SkipWithError("no patch painted");
      return;
    }
    state.SetIterationTime(
        std::chrono::duration<double>(watch.paintedAt() - server.lastSent()).count());
  }
  state.SetLabel("1:1");
}

void BM_DecoderPatch1Percent4K(benchmark::State& state) {
  const patch_stream::Chain& c = chain();
  decoder::Decoder decoder;
  decoder::Frame frame;
  if (decoder.decode_frame(patch_stream::message(c.full), false, frame) != decoder::Error::none) {
    state.SkipWithError("full frame refused");
    return;
  }
  std::size_t next = 0;
  if (decoder.decode_frame(patch_stream::message(c.patches[next++]), false, frame) !=
      decoder::Error::none) {
    state.SkipWithError("first patch refused");
    return;
  }
  for (auto _ : state) {
    if (decoder.decode_frame(patch_stream::message(c.patches[next++]), false, frame) !=
        decoder::Error::none) {
      state.SkipWithError("patch refused");
      return;
    }
  }
}

BENCHMARK(BM_DecoderPatch1Percent4K)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(kPatches);
BENCHMARK(BM_ReplyToPaint1Percent4K)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(kPatches);

}  // namespace

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  return patch_stream::runWithRatios(
      argc, argv,
      {{"reply's last byte to painted / decoder, 1% patch at 1:1 (goal: at most 1.5)",
        "BM_ReplyToPaint1Percent4K", "BM_DecoderPatch1Percent4K"}});
}
