// Start-up of the desktop program: from starting Velmora (from a program folder whose
// data/app.so is the tests' fake application, which ends the program after its view's
// first paint) to its end, against Qt's own empty window of the same size started and
// ended the same way. Both run on one private Xvfb.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "host/temp_folder.h"
#include "host/xvfb_server.h"
#include "shell/run_program.h"

namespace {

namespace fs = std::filesystem;

// One display and one program folder for every run.
struct Stage {
  Stage() {
    if (xvfb.display().empty() || folder.path().empty()) return;
    ::setenv("DISPLAY", xvfb.display().c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    ::setenv("VELMORA_FAKE_APP_QUIT_ON_PAINT", "1", 1);
    const fs::path root(folder.path());
    fs::create_directories(root / "data");
    fs::copy_file(VELMORA_EXE, root / "Velmora");
    fs::copy_file(VELMORA_FAKE_APP, root / "data" / "app.so");
    velmora = (root / "Velmora").string();
  }
  hosttest::XvfbServer xvfb{"1280x900x24"};
  hosttest::TempFolder folder;
  std::string velmora;
};

Stage& stage() {
  static Stage* s = new Stage;
  return *s;
}

void measure(benchmark::State& state, const std::string& program) {
  if (program.empty()) {
    state.SkipWithError("no Xvfb or program folder");
    return;
  }
  for (auto _ : state) {
    if (shelltest::runProgram(program) != 0) {
      state.SkipWithError("the program failed");
      return;
    }
  }
}

void BM_VelmoraStartToFirstPaint(benchmark::State& state) { measure(state, stage().velmora); }
void BM_QtEmptyWindowStartToFirstPaint(benchmark::State& state) {
  measure(state, stage().velmora.empty() ? std::string() : std::string(VELMORA_EMPTY_WINDOW));
}

BENCHMARK(BM_VelmoraStartToFirstPaint)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_QtEmptyWindowStartToFirstPaint)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
