// From a key press in the viewer screen to the changed picture on screen, with control on
// over the input lane: the viewer screen (OrvixViewer on the offscreen platform, the real
// client and clock) against the host's own viewer server over loopback TLS, sharing a
// desktop whose picture changes a block's colour each time a key is typed on it. Each
// press comes at a random moment of the poll loop's pacing; the time runs from the key
// event's delivery to the end of the window's repaint that first painted the changed
// block (every widget of it painted, the surface flushed).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QTimer>
#include <QWidget>

#include "app/net/endpoint.h"
#include "app/net/ui_clock.h"
#include "app/viewer/ui/orvix_viewer.h"
#include "app/viewer/viewer_session.h"
#include "app/viewer/viewer_state.h"
#include "host/frame_source.h"
#include "host/input_replay.h"
#include "host/viewer_server.h"
#include "paint_watch.h"

namespace {

using Clock = paint_watch::Clock;
using PaintWatch = paint_watch::PaintWatch<int>;
using paint_watch::runUntil;
using viewer::detail::OrvixViewerState;

constexpr std::uint32_t kW = 1280;  // the shared desktop
constexpr std::uint32_t kH = 720;
constexpr std::uint32_t kBlock = 32;  // the block at the top-left corner that a key changes
constexpr int kPresses = 200;

// A desktop whose top-left block turns light on odd key presses and dark on even ones.
class TypedDesktop final : public host::FrameSource, public host::InputSink {
 public:
  TypedDesktop() : rgb_(std::size_t{kW} * kH * 3, 0x40) { paint(); }

  host::CaptureFailure capture(host::Captured& out) override {
    std::lock_guard<std::mutex> lock(mutex_);
    out.rgb = rgb_;
    out.width = kW;
    out.height = kH;
    out.side = {1, "Desktop", 0, 0, "[]", {}};
    out.desktop = true;
    return host::CaptureFailure::none;
  }
  bool gone() override { return false; }

  bool movePointer(std::int32_t, std::int32_t) override { return true; }
  bool button(host::Button, bool) override { return true; }
  bool keysym(std::uint32_t, bool down) override {
    if (!down) return true;
    std::lock_guard<std::mutex> lock(mutex_);
    ++typed_;
    paint();
    return true;
  }
  bool physicalKey(std::uint16_t, bool) override { return true; }

  // The block's red value after `typed` presses.
  static std::uint8_t shade(int typed) { return typed % 2 == 1 ? 0xE0 : 0x20; }

 private:
  void paint() {
    for (std::uint32_t y = 0; y < kBlock; ++y)
      for (std::uint32_t x = 0; x < kBlock; ++x)
        rgb_[(std::size_t{y} * kW + x) * 3] = shade(typed_);
  }

  std::mutex mutex_;
  std::vector<std::uint8_t> rgb_;
  int typed_ = 0;
};

// The red value of the block in the picture the image area drew, once it has drawn one.
std::optional<int> shownShade(const OrvixViewerState& state) {
  const QImage image = state.image();
  if (image.isNull()) return std::nullopt;
  return qRed(image.pixel(kBlock / 2, kBlock / 2));
}

// Runs the event loop for `ms`.
void runFor(int ms) {
  bool over = false;
  QTimer::singleShot(ms, [&over] { over = true; });
  runUntil([&over] { return over; });
}

void BM_KeyToChangedPictureOverTheLane(benchmark::State& state) {
  ::setenv("ORVIX_LIB", ORVIX_WEB_PATH, 1);
  TypedDesktop desktop;
  const std::string token = host::newToken();
  std::unique_ptr<host::ViewerServer> server = host::ViewerServer::start(
      {.token = token, .secure = true, .control = true, .sink = &desktop}, desktop);
  if (!server) {
    state.SkipWithError("the host did not start");
    return;
  }
  connection::setEndpoint(
      QString::fromStdString("orvix+tls://127.0.0.1:" + std::to_string(server->port()) + "#" +
                             server->pin() + "." + token));
  viewer::OrvixViewer screen(
      std::make_unique<OrvixViewerState>(timing::qtClock(), viewer::orvixSessions()));
  screen.resize(1100, 760);
  screen.show();
  OrvixViewerState& viewerState = screen.state();
  const PaintWatch watch(screen.imageArea(), [&viewerState] { return shownShade(viewerState); });
  viewerState.start();
  if (!runUntil([&] { return viewerState.link() == viewer::Link::live && watch.painted(); })) {
    state.SkipWithError("no picture painted");
    return;
  }
  viewerState.toggleControl();
  if (!viewerState.control() || !viewerState.input().instant()) {
    state.SkipWithError("no live control");
    return;
  }
  QWidget* area = screen.imageArea();
  area->setFocus();
  std::mt19937 random(7);
  std::uniform_int_distribution<int> phase(0, 40);  // ms: anywhere in a pacing period or two
  int typed = 0;
  std::vector<double> ms;
  for (auto _ : state) {
    runFor(phase(random));
    const int wanted = TypedDesktop::shade(++typed);
    const Clock::time_point pressed = Clock::now();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QCoreApplication::sendEvent(area, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QCoreApplication::sendEvent(area, &release);
    if (!runUntil([&] { return watch.painted() == wanted; })) {
      state.SkipWithError("the changed picture was never painted");
      return;
    }
    const double took = std::chrono::duration<double>(watch.paintedAt() - pressed).count();
    state.SetIterationTime(took);
    ms.push_back(took * 1000);
  }
  if (!viewerState.control()) state.SkipWithError("control ended during the run");
  if (ms.empty()) return;
  std::sort(ms.begin(), ms.end());
  state.counters["median_ms"] = ms[ms.size() / 2];
  state.counters["p90_ms"] = ms[ms.size() * 9 / 10];
  state.counters["max_ms"] = ms.back();
}

BENCHMARK(BM_KeyToChangedPictureOverTheLane)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(kPresses);

}  // namespace

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
