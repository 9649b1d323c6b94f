// The program in this process on a private Xvfb with openbox, its tray there: full screen
// left while the window is hidden into the tray (the application leaves full screen when
// the window is closed while it views) keeps the window hidden, and "打开 Velmora" brings
// it back at the placement it had before full screen, normal or maximised.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDBusConnection>
#include <QElapsedTimer>
#include <QScreen>
#include <QWindow>
#include <QtGlobal>

#include <chrono>
#include <cstdint>
#include <memory>

#include "host/xvfb_server.h"
#include "shell/program.h"
#include "shell/wait_until.h"
#include "shell/window_manager.h"
#include "support/temp_folder.h"

extern "C" {
std::int32_t orvix_fullscreen(std::int32_t);

// Under the leak checker: libdbus, which Qt's X11 platform opens, keeps an allocation of a
// closed bus connection until the process ends.
__attribute__((used, visibility("default"))) const char* __lsan_default_suppressions() {
  return "leak:libdbus-1.so\n";
}
}

namespace shell {
namespace {

using shelltest::waitUntil;

// The X server and its window manager for the whole test program, made before the
// application object that connects to them.
class ManagedDisplay : public testing::Environment {
 public:
  void SetUp() override {
    xvfb_ = std::make_unique<hosttest::XvfbServer>("1280x900x24");
    ASSERT_FALSE(xvfb_->display().empty());
    manager_ = std::make_unique<shelltest::WindowManager>(xvfb_->display(),
                                                          shelltest::privateHome(home_.path()));
    ASSERT_TRUE(manager_->ready(std::chrono::seconds(20)));
    qputenv("DISPLAY", xvfb_->display().c_str());
    qputenv("QT_QPA_PLATFORM", "xcb");
    app_ = std::make_unique<QApplication>(argc_, argv_);
  }
  void TearDown() override {
    app_.reset();
    manager_.reset();
    xvfb_.reset();
  }

 private:
  test_support::TempFolder home_;
  std::unique_ptr<hosttest::XvfbServer> xvfb_;
  std::unique_ptr<shelltest::WindowManager> manager_;
  int argc_ = 1;
  char name_[32] = "shell_tray_fullscreen_test";
  char* argv_[2] = {name_, nullptr};
  std::unique_ptr<QApplication> app_;
};

[[maybe_unused]] testing::Environment* const kDisplay =
    testing::AddGlobalTestEnvironment(new ManagedDisplay);

// A tray that is there: a close hides the window.
class PresentTray : public TrayArea {
 public:
  bool show() override { return true; }
  void remove() override {}
};

// The window's geometry once it has held still for half a second while the event loop runs.
QRect settledGeometry(const QWidget& w) {
  QRect last = w.geometry();
  int still = 0;
  QElapsedTimer timer;
  timer.start();
  while (still < 5 && timer.elapsed() < 20000) {
    waitUntil([] { return false; }, 100);
    const QRect now = w.geometry();
    still = now == last ? still + 1 : 0;
    last = now;
  }
  return last;
}

TEST(TrayFullscreen, LeftWhileHiddenItComesBackAtItsPlacement) {
  for (const bool maximised : {false, true}) {
    SCOPED_TRACE(maximised);
    ShareStopper stopper{HostLibrary(VELMORA_FAKE_HOST_SONAME)};
    ProgramOptions options;
    options.stopper = &stopper;
    options.engine.application = QStringLiteral(VELMORA_FAKE_APP);
    options.host = HostLibrary(VELMORA_FAKE_HOST_SONAME);
    options.bus = QDBusConnection(QStringLiteral("velmora-test-no-bus"));
    options.makeTray = [](const QIcon&, TrayActions) { return std::make_unique<PresentTray>(); };
    Program program(std::move(options));
    ASSERT_EQ(program.start(), kExitOk);
    MainWindow& window = *program.mainWindow();
    ASSERT_TRUE(
        waitUntil([&] { return window.isVisible() && window.windowHandle()->isExposed(); }, 20000));
    if (maximised) {
      window.showMaximized();
      ASSERT_TRUE(waitUntil([&] { return window.isMaximized(); }, 20000));
    }
    const QRect placed = settledGeometry(window);

    orvix_fullscreen(1);
    ASSERT_TRUE(waitUntil(
        [&] { return window.isFullScreen() && window.geometry() == window.screen()->geometry(); },
        20000));
    window.close();
    ASSERT_FALSE(window.isVisible());
    orvix_fullscreen(0);
    ASSERT_TRUE(waitUntil([&] { return !window.fullscreenOn(); }, 20000));
    waitUntil([] { return false; }, 300);
    EXPECT_FALSE(window.isVisible()) << "leaving full screen showed the hidden window";

    window.showMainWindow();  // "打开 Velmora"
    EXPECT_TRUE(waitUntil(
        [&] {
          return window.isVisible() && !window.isFullScreen() &&
                 window.isMaximized() == maximised && window.geometry() == placed;
        },
        20000))
        << window.geometry().x() << "," << window.geometry().y() << " " << window.geometry().width()
        << " x " << window.geometry().height();
  }
}

}  // namespace
}  // namespace shell
