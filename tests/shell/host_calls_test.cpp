#include "shell/host_calls.h"

#include <gtest/gtest.h>

#include <QAction>

#include <chrono>

#include "shell/fake_host.h"
#include "shell/tray.h"

namespace shell {
namespace {

using std::chrono::seconds;

TEST(HostCallsTest, AMissingModuleSkipsEveryCall) {
  const HostLibrary missing("libvelmora-no-such-host.so");
  EXPECT_FALSE(missing.loaded());
  EXPECT_FALSE(missing.active());
  EXPECT_FALSE(missing.stop());
  EXPECT_FALSE(missing.displayChanged());
  ShareStopper stopper(missing);
  stopper.stop();
  stopper.displayChanged();
  EXPECT_TRUE(stopper.finish(seconds(5)));
}

TEST(HostCallsTest, OnlyAModuleAlreadyLoadedIsFound) {
  const HostLibrary library(VELMORA_FAKE_HOST_SONAME);
  EXPECT_FALSE(library.loaded());
  {
    shelltest::FakeHost host(VELMORA_FAKE_HOST);
    ASSERT_TRUE(host.loaded());
    host.reset(true);
    EXPECT_TRUE(library.loaded());
    EXPECT_TRUE(library.active());
    host.reset(false);
    EXPECT_FALSE(library.active());
  }
  EXPECT_FALSE(library.loaded());  // looked up afresh: gone once the library is unloaded
}

TEST(HostCallsTest, StopReturnsBeforeTheLibraryHasEndedTheShare) {
  shelltest::FakeHost host(VELMORA_FAKE_HOST);
  host.reset(true, true);
  ShareStopper stopper{HostLibrary(VELMORA_FAKE_HOST_SONAME)};
  stopper.stop();  // host_stop blocks on the worker until released below
  EXPECT_FALSE(stopper.finish(std::chrono::milliseconds(0)));
  host.release();
  EXPECT_TRUE(stopper.finish(seconds(5)));
  EXPECT_EQ(host.stops(), 1);
  EXPECT_FALSE(host.timedOut());
}

TEST(HostCallsTest, DisplayChangeFallsBackToStopWithoutItsEntry) {
  struct Case {
    const char* path;
    const char* soname;
    int displayChanges;
    int stops;
  };
  const Case cases[] = {
      {VELMORA_FAKE_HOST, VELMORA_FAKE_HOST_SONAME, 1, 0},
      {VELMORA_FAKE_HOST_STOP_ONLY, VELMORA_FAKE_HOST_STOP_ONLY_SONAME, 0, 1},
  };
  for (const Case& c : cases) {
    shelltest::FakeHost host(c.path);
    host.reset(true);
    ShareStopper stopper{HostLibrary(c.soname)};
    stopper.displayChanged();
    ASSERT_TRUE(stopper.finish(seconds(5)));
    EXPECT_EQ(host.displayChanges(), c.displayChanges) << c.soname;
    EXPECT_EQ(host.stops(), c.stops) << c.soname;
  }
}

QStringList menuTexts(SystemTray& tray) {
  tray.rebuildMenu();
  QStringList texts;
  for (const QAction* action : tray.menu().actions()) texts << action->text();
  return texts;
}

TEST(SystemTrayTest, StopSharingShowsOnlyWhileTheLibraryReportsAShare) {
  int stops = 0;
  int exits = 0;
  SystemTray tray(QIcon(), HostLibrary(VELMORA_FAKE_HOST_SONAME),
                  {.open = [] {}, .stopSharing = [&] { ++stops; }, .exit = [&] { ++exits; }});
  const QStringList idle = {"打开 Velmora", "", "退出 Velmora"};
  EXPECT_EQ(menuTexts(tray), idle);  // not loaded
  EXPECT_FALSE(tray.show());         // no system tray on this platform
  shelltest::FakeHost host(VELMORA_FAKE_HOST);
  host.reset(false);
  EXPECT_EQ(menuTexts(tray), idle);
  host.reset(true);
  const QStringList sharing = {"打开 Velmora", "停止共享", "", "退出 Velmora"};
  ASSERT_EQ(menuTexts(tray), sharing);
  EXPECT_EQ(tray.menu().defaultAction()->text(), "打开 Velmora");
  tray.menu().actions().at(1)->trigger();
  tray.menu().actions().at(3)->trigger();
  EXPECT_EQ(stops, 1);
  EXPECT_EQ(exits, 1);
}

}  // namespace
}  // namespace shell
