#include "shell/program.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QScreen>
#include <QWidget>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

#include "shell/fake_host.h"
#include "shell/shell_state.h"
#include "shell/wait_until.h"

extern "C" {
std::uint8_t* orvix_cursor_buffer();
void orvix_cursor_apply(std::int32_t, std::int32_t, std::int32_t, std::int32_t);
std::int32_t orvix_fullscreen(std::int32_t);
std::int32_t orvix_remote_keyboard(std::int32_t);
void orvix_on_close(void (*)());
}

namespace shell {
namespace {

using shelltest::waitUntil;

class FakeTray : public TrayArea {
 public:
  explicit FakeTray(bool available) : available_(available) {}
  bool show() override {
    ++shows;
    return available_;
  }
  void remove() override { ++removes; }
  int shows = 0;
  int removes = 0;

 private:
  bool available_;
};

int closeCalls = 0;
void countClose() { ++closeCalls; }

class ProgramTest : public testing::Test {
 protected:
  void TearDown() override {
    program_.reset();
    orvix_on_close(nullptr);
    qunsetenv("VELMORA_FAKE_APP_NO_VIEW");
    QCoreApplication::processEvents();
  }

  // Starts a program on the fake application, a tray that is there or not, no bus and
  // the fake host library.
  int start(const QString& application = QStringLiteral(VELMORA_FAKE_APP), bool tray = true) {
    ProgramOptions options;
    options.stopper = &stopper_;
    options.engine.application = application;
    options.host = HostLibrary(VELMORA_FAKE_HOST_SONAME);
    options.bus = QDBusConnection(QStringLiteral("velmora-test-no-bus"));
    options.makeTray = [this, tray](const QIcon&, TrayActions) {
      auto made = std::make_unique<FakeTray>(tray);
      tray_ = made.get();
      return made;
    };
    program_ = std::make_unique<Program>(std::move(options));
    return program_->start();
  }
  MainWindow& window() { return *program_->mainWindow(); }
  QWidget& view() { return *window().view(); }

  shelltest::FakeHost host_{VELMORA_FAKE_HOST};
  ShareStopper stopper_{HostLibrary(VELMORA_FAKE_HOST_SONAME)};
  std::unique_ptr<Program> program_;
  FakeTray* tray_ = nullptr;
};

bool anyWindowShown() {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w->isVisible()) return true;
  }
  return false;
}

TEST_F(ProgramTest, FailedStartUpShowsNothing) {
  struct Case {
    const char* application;
    bool noView;
    int code;
  };
  const Case cases[] = {
      {"data/missing-app.so", false, kExitEngine},
      {VELMORA_FAKE_APP_NO_ENTRY, false, kExitEngine},
      {VELMORA_FAKE_APP, true, kExitView},
  };
  for (const Case& c : cases) {
    if (c.noView) qputenv("VELMORA_FAKE_APP_NO_VIEW", "1");
    tray_ = nullptr;
    EXPECT_EQ(start(QString::fromUtf8(c.application)), c.code) << c.application;
    EXPECT_FALSE(anyWindowShown()) << c.application;
    EXPECT_EQ(tray_, nullptr) << c.application;
    program_.reset();
    qunsetenv("VELMORA_FAKE_APP_NO_VIEW");
  }
}

TEST_F(ProgramTest, StartsWithTheViewOverTheWholeWindow) {
  ASSERT_EQ(start(), kExitOk);
  EXPECT_EQ(window().windowTitle(), "Velmora");
  EXPECT_EQ(window().size() * window().devicePixelRatioF(), QSize(1100, 760));
  EXPECT_EQ(QCoreApplication::applicationName(), "VelmoraVantle");
  EXPECT_TRUE(window().isVisible());
  EXPECT_FALSE(window().windowIcon().isNull());
  EXPECT_EQ(view().objectName(), "fake-app-view");
  EXPECT_EQ(view().parentWidget(), &window());
  EXPECT_EQ(view().geometry(), window().rect());
  EXPECT_EQ(tray_->shows, 1);
  window().resize(800, 500);
  EXPECT_EQ(view().geometry(), QRect(0, 0, 800, 500));
}

TEST_F(ProgramTest, CloseHidesIntoTheTrayOrMinimisesAfterTheCallback) {
  for (const bool tray : {true, false}) {
    ASSERT_EQ(start(QStringLiteral(VELMORA_FAKE_APP), tray), kExitOk);
    closeCalls = 0;
    orvix_on_close(&countClose);
    window().close();
    EXPECT_EQ(closeCalls, 1) << tray;
    EXPECT_FALSE(program_->ended());
    if (tray) {
      EXPECT_FALSE(window().isVisible());
    } else {
      EXPECT_TRUE(window().isMinimized());
    }
    window().showMainWindow();
    EXPECT_TRUE(window().isVisible());
    EXPECT_FALSE(window().isMinimized());
    orvix_on_close(nullptr);  // removed: a close only hides
    window().close();
    EXPECT_EQ(closeCalls, 1) << tray;
    program_.reset();
  }
}

TEST_F(ProgramTest, ExitRemovesTheTrayStopsSharingAndDropsTheView) {
  ASSERT_TRUE(host_.loaded());
  host_.reset(true, true);  // host_stop hangs until released, like a share's slow peers
  ASSERT_EQ(start(), kExitOk);
  closeCalls = 0;
  orvix_on_close(&countClose);
  const QPointer<QWidget> view = window().view();
  std::fill_n(orvix_cursor_buffer(), 16, std::uint8_t{0x7f});
  orvix_cursor_apply(2, 2, 0, 0);
  ASSERT_TRUE(ShellState::instance().cursor().custom());

  program_->exit();  // returns although host_stop has not
  EXPECT_TRUE(program_->ended());
  EXPECT_EQ(tray_->removes, 1);
  EXPECT_EQ(view, nullptr);
  EXPECT_FALSE(ShellState::instance().cursor().custom());
  EXPECT_EQ(closeCalls, 0);
  EXPECT_EQ(host_.stops(), 0);
  host_.release();
  EXPECT_TRUE(stopper_.finish(std::chrono::seconds(5)));
  EXPECT_EQ(host_.stops(), 1);
  EXPECT_FALSE(host_.timedOut());
}

TEST_F(ProgramTest, ExportsFromAnotherThreadPostSwitchesInOrderAndLeaveTheCursor) {
  ASSERT_EQ(start(), kExitOk);
  view().setAttribute(Qt::WA_InputMethodEnabled, true);
  std::int32_t posted = 0;
  std::thread other([&posted] {
    std::fill_n(orvix_cursor_buffer(), 64, std::uint8_t{0x40});
    orvix_cursor_apply(4, 4, 0, 0);  // not the UI thread: ignored
    posted += orvix_fullscreen(1);
    posted += orvix_remote_keyboard(1);
    posted += orvix_fullscreen(0);
    posted += orvix_fullscreen(1);
  });
  other.join();
  EXPECT_EQ(posted, 4);
  EXPECT_FALSE(ShellState::instance().cursor().custom());
  EXPECT_FALSE(window().fullscreenOn());  // nothing before the event loop runs
  ASSERT_TRUE(waitUntil([this] { return window().fullscreenOn() && window().remoteKeyboardOn(); }));
  EXPECT_TRUE(window().isFullScreen());
  EXPECT_FALSE(view().testAttribute(Qt::WA_InputMethodEnabled));
  // On the UI thread the cursor is taken.
  orvix_cursor_apply(4, 4, 0, 0);
  EXPECT_TRUE(ShellState::instance().cursor().custom());
}

TEST_F(ProgramTest, SwitchesWithoutAWindowAreNotPosted) {
  EXPECT_EQ(orvix_fullscreen(1), 0);
  EXPECT_EQ(orvix_remote_keyboard(1), 0);
}

TEST_F(ProgramTest, FullScreenRoundTripKeepsAMaximisedWindowMaximised) {
  ASSERT_EQ(start(), kExitOk);
  for (const bool maximised : {false, true}) {
    if (maximised) {
      window().showMaximized();
    } else {
      window().showNormal();
    }
    ASSERT_TRUE(waitUntil([&] { return window().isMaximized() == maximised; }));
    orvix_fullscreen(1);
    orvix_fullscreen(1);  // again: nothing
    ASSERT_TRUE(waitUntil([this] { return window().isFullScreen(); }));
    EXPECT_EQ(window().geometry(), window().screen()->geometry());
    orvix_fullscreen(0);
    ASSERT_TRUE(waitUntil([this] { return !window().isFullScreen(); }));
    EXPECT_EQ(window().isMaximized(), maximised);
    EXPECT_FALSE(window().fullscreenOn());
  }
}

TEST_F(ProgramTest, RemoteKeyboardOnTwiceOffOnceRestoresTheInputMethod) {
  ASSERT_EQ(start(), kExitOk);
  view().setAttribute(Qt::WA_InputMethodEnabled, true);
  orvix_remote_keyboard(1);
  ASSERT_TRUE(waitUntil([this] { return window().remoteKeyboardOn(); }));
  EXPECT_FALSE(view().testAttribute(Qt::WA_InputMethodEnabled));
  orvix_remote_keyboard(1);  // keeps the first saved setting
  orvix_remote_keyboard(0);
  ASSERT_TRUE(waitUntil([this] { return !window().remoteKeyboardOn(); }));
  EXPECT_TRUE(view().testAttribute(Qt::WA_InputMethodEnabled));
  orvix_remote_keyboard(0);  // already off: nothing
  QCoreApplication::processEvents();
  EXPECT_TRUE(view().testAttribute(Qt::WA_InputMethodEnabled));
}

TEST(WindowModesTest, SwitchStepsAndSavedSettings) {
  FullscreenSwitch fullscreen;
  EXPECT_EQ(fullscreen.request(false, false), FullscreenSwitch::Step::none);
  EXPECT_EQ(fullscreen.request(true, true), FullscreenSwitch::Step::enter);
  EXPECT_EQ(fullscreen.request(true, false), FullscreenSwitch::Step::none);
  EXPECT_EQ(fullscreen.request(false, false), FullscreenSwitch::Step::leave_maximized);
  EXPECT_EQ(fullscreen.request(true, false), FullscreenSwitch::Step::enter);
  EXPECT_EQ(fullscreen.request(false, false), FullscreenSwitch::Step::leave_normal);

  RemoteKeyboardSwitch keyboard;
  EXPECT_EQ(keyboard.request(false, true), std::nullopt);
  EXPECT_EQ(keyboard.request(true, false), std::optional<bool>(false));
  EXPECT_EQ(keyboard.request(true, true), std::nullopt);
  EXPECT_EQ(keyboard.request(false, true), std::optional<bool>(false));  // as it was first
}

}  // namespace
}  // namespace shell
