// Start-up of the desktop program, each against Qt's own empty window of the same size
// (1100 × 760), all on one private Xvfb:
//  - to the first paint: Velmora from a program folder whose data/app.so is the tests' fake
//    application, which ends the program after its view's first paint, against the empty
//    window ending after its own, each timed from start to exit;
//  - to the screen: Velmora from the built program folder to its home page on the screen,
//    and with ORVIX_URL at a synthetic sharing PC to that PC's picture on the screen,
//    against the empty window on the screen; timed from start until the screen, polled
//    through the X server, shows it.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <xcb/xcb.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "host/xvfb_server.h"
#include "shell/x_session.h"
#include "standin/share_host.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const std::array<shelltest::Colour, 4> kQuarters = {
    shelltest::Colour{220, 40, 40}, shelltest::Colour{40, 200, 60}, shelltest::Colour{40, 60, 220},
    shelltest::Colour{230, 210, 40}};

// One display, one program folder with the fake application and one private home for
// every run.
struct Stage {
  Stage() {
    if (xvfb.display().empty() || folder.path().empty() || home.path().empty()) return;
    ::setenv("DISPLAY", xvfb.display().c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    for (const std::string& entry : shelltest::privateHome(home.path())) {
      const std::size_t eq = entry.find('=');
      ::setenv(entry.substr(0, eq).c_str(), entry.substr(eq + 1).c_str(), 1);
    }
    const fs::path root(folder.path());
    fs::create_directories(root / "data");
    fs::copy_file(VELMORA_EXE, root / "Velmora");
    fs::copy_file(VELMORA_FAKE_APP, root / "data" / "app.so");
    fakeVelmora = (root / "Velmora").string();
    connection = xcb_connect(xvfb.display().c_str(), nullptr);
    host = standin::ShareHost::start({.width = 640, .height = 400});
    if (host) host->set_picture(shelltest::quarters(kQuarters, 640, 400));
  }
  hosttest::XvfbServer xvfb{"1280x900x24"};
  test_support::TempFolder folder;
  test_support::TempFolder home;
  std::string fakeVelmora;
  xcb_connection_t* connection = nullptr;
  std::unique_ptr<standin::ShareHost> host;
};

Stage& stage() {
  static Stage* s = new Stage;
  return *s;
}

void toExit(benchmark::State& state, const std::string& program,
            const std::vector<std::string>& env) {
  if (stage().fakeVelmora.empty()) {
    state.SkipWithError("no Xvfb or program folder");
    return;
  }
  for (auto _ : state) {
    const auto start = Clock::now();
    const pid_t pid = shelltest::startProgram(program, {}, stage().xvfb.display(), env);
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
      state.SkipWithError("the program failed");
      return;
    }
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
  }
}

// The window's middle is no longer black (the main window's background) or empty.
bool windowDrawn(xcb_connection_t* c) {
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  std::unique_ptr<xcb_get_image_reply_t, decltype(&std::free)> image(
      xcb_get_image_reply(c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, root, 550, 380, 1, 1, ~0u),
                          nullptr),
      &std::free);
  if (!image) return false;
  const std::uint8_t* px = xcb_get_image_data(image.get());
  return px[0] + px[1] + px[2] > 30;
}

bool pictureShown(xcb_connection_t* c) {
  for (const shelltest::Spot& spot : shelltest::findColours(c, kQuarters)) {
    if (spot.count < 5000) return false;
  }
  return true;
}

void toScreen(benchmark::State& state, const std::string& program,
              const std::vector<std::string>& args, const std::vector<std::string>& env,
              const std::function<bool(xcb_connection_t*)>& shown) {
  if (!fs::exists(program) || stage().connection == nullptr || !stage().host) {
    state.SkipWithError("no program, Xvfb or sharing host");
    return;
  }
  for (auto _ : state) {
    const auto start = Clock::now();
    const pid_t pid = shelltest::startProgram(program, args, stage().xvfb.display(), env);
    bool seen = false;
    while (pid > 0 && !seen && Clock::now() - start < std::chrono::seconds(20)) {
      seen = shown(stage().connection);
      if (!seen) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const auto end = Clock::now();
    if (pid > 0) shelltest::stopProgram(pid);
    if (!seen) {
      state.SkipWithError("never shown");
      return;
    }
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    // The screen back to black before the next start.
    while (windowDrawn(stage().connection))
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

const std::string kProgramFolderVelmora = std::string(VELMORA_FOLDER) + "/Velmora";

void BM_VelmoraStartToFirstPaint(benchmark::State& state) {
  toExit(state, stage().fakeVelmora, {"VELMORA_FAKE_APP_QUIT_ON_PAINT=1"});
}
void BM_QtEmptyWindowStartToFirstPaint(benchmark::State& state) {
  toExit(state, VELMORA_EMPTY_WINDOW, {});
}
void BM_VelmoraStartToHomePageOnScreen(benchmark::State& state) {
  toScreen(state, kProgramFolderVelmora, {}, {}, windowDrawn);
}
void BM_VelmoraStartToRemotePictureOnScreen(benchmark::State& state) {
  if (!stage().host) return state.SkipWithError("no sharing host");
  toScreen(state, kProgramFolderVelmora, {}, {"ORVIX_URL=" + stage().host->loopback_endpoint()},
           pictureShown);
}
void BM_QtEmptyWindowStartToScreen(benchmark::State& state) {
  toScreen(state, VELMORA_EMPTY_WINDOW, {"--stay"}, {}, windowDrawn);
}

BENCHMARK(BM_VelmoraStartToFirstPaint)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_QtEmptyWindowStartToFirstPaint)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_VelmoraStartToHomePageOnScreen)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_VelmoraStartToRemotePictureOnScreen)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_QtEmptyWindowStartToScreen)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace

BENCHMARK_MAIN();
