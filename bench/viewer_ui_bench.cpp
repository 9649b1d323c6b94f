// The viewer screen's widget painting one 3840 × 2160 frame in a 1920 × 1080 window
// (offscreen platform): fitted (below half size, so pre-scaled) and at 1:1. "new" shows a
// new frame before every paint (the pre-scaled copy is made again), "repaint" paints the
// same frame again (both repaint the whole area), "patch" shows a frame that changed 1% of
// the picture, so that at 1:1 only that part is repainted.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoreApplication>
#include <QImage>
#include <QtGlobal>

#include <cstdint>
#include <memory>
#include <vector>

#include "app/net/manual_clock.h"
#include "app/viewer/ui/orvix_viewer.h"
#include "app/viewer/viewer_state.h"
#include "noise_picture.h"

namespace {

using viewer::OrvixFrame;
using viewer::ViewerSession;
using viewer::detail::OrvixViewerState;

// Answers each frame request when reply() is called.
class HeldSession final : public ViewerSession {
 public:
  explicit HeldSession(FrameDone& pending) : pending_(pending) {}
  void next(std::vector<viewer::InputEntry>, FrameDone done) override {
    pending_ = std::move(done);
  }
  bool independentInput() const override { return false; }
  void sendInput(std::uint64_t, std::vector<viewer::InputEntry>, SendDone) override {}
  void setQuality(int) override {}
  void setFollowCopies(bool) override {}
  bool startAudio() override { return false; }
  void stopAudio() override {}
  void close() override {}

 private:
  FrameDone& pending_;
};

enum class Next { none, full, patch };

void paint(benchmark::State& state, int zoom, Next next) {
  timing::ManualClock clock;
  ViewerSession::FrameDone pending;
  viewer::OrvixViewer screen(std::make_unique<OrvixViewerState>(
      clock, [&] { return std::make_unique<HeldSession>(pending); }));
  screen.resize(1920, 1080);
  screen.show();
  screen.state().start();
  const QImage pictures[2] = {noisePicture4k(1), noisePicture4k(2)};
  std::uint64_t seq = 0;
  const auto show = [&](bool patch) {
    clock.advance(100);  // the next request goes out
    OrvixFrame frame;
    frame.seq = ++seq;
    frame.kind = patch ? QStringLiteral("patch") : QStringLiteral("full");
    if (patch) {
      // 1% of the picture, in the middle (inside the 1:1 view).
      frame.changes = std::vector<viewer::ChangedRect>{{1728, 972, 384, 216}};
      frame.changedSince = seq - 1;
    }
    frame.desktop = true;
    frame.image = pictures[seq % 2];
    if (pending) std::exchange(pending, nullptr)(std::move(frame));
  };
  show(false);
  screen.state().zoom(zoom);
  QCoreApplication::processEvents();  // the window is exposed
  QWidget* area = screen.imageArea();
  if (screen.state().image().isNull() || !area->isVisible()) {
    state.SkipWithError("no frame on screen");
    return;
  }
  for (auto _ : state) {
    if (next == Next::none)
      area->update();  // an expose: the whole area
    else
      show(next == Next::patch);        // the area asks for what the frame changed
    QCoreApplication::processEvents();  // the paint
  }
  state.SetLabel(zoom == 0 ? "fit, prescaled" : "1:1");
}

void BM_WidgetFitNew(benchmark::State& s) { paint(s, viewer::kZoomFit, Next::full); }
void BM_WidgetFitRepaint(benchmark::State& s) { paint(s, viewer::kZoomFit, Next::none); }
void BM_WidgetOneToOneNew(benchmark::State& s) { paint(s, viewer::kZoomOne, Next::full); }
void BM_WidgetOneToOneRepaint(benchmark::State& s) { paint(s, viewer::kZoomOne, Next::none); }
void BM_WidgetOneToOnePatch(benchmark::State& s) { paint(s, viewer::kZoomOne, Next::patch); }

BENCHMARK(BM_WidgetFitNew)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WidgetFitRepaint)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WidgetOneToOneNew)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WidgetOneToOneRepaint)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WidgetOneToOnePatch)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
