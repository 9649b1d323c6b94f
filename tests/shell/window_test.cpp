// The program under a private Xvfb: started from a program folder of its own with the
// fake application, its main window's title, WM_CLASS (instance and class) and size in
// device pixels as the X server has them; started from the built program folder with
// ORVIX_URL at a synthetic sharing PC, the PC's picture on the screen.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "host/xvfb_server.h"
#include "shell/x_session.h"
#include "standin/share_host.h"
#include "support/temp_folder.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using shelltest::click;
using shelltest::Colour;
using shelltest::findColours;
using shelltest::findVelmora;
using shelltest::privateHome;
using shelltest::quarters;
using shelltest::Spot;
using shelltest::startProgram;
using shelltest::stopProgram;
using shelltest::waitForExit;
using shelltest::XWindow;

TEST(WindowTest, MainWindowUnderXvfb) {
  hosttest::XvfbServer xvfb("1280x900x24");
  ASSERT_FALSE(xvfb.display().empty());
  test_support::TempFolder folder;
  const fs::path root(folder.path());
  fs::create_directories(root / "data");
  fs::copy_file(VELMORA_EXE, root / "Velmora");
  fs::copy_file(VELMORA_FAKE_APP, root / "data" / "app.so");

  test_support::TempFolder home;
  std::vector<std::string> env = privateHome(home.path());
  env.push_back("RESOURCE_NAME=somethingelse");  // WM_CLASS holds regardless
  const pid_t pid =
      startProgram((root / "Velmora").string(), {"-name", "ignored"}, xvfb.display(), env);
  ASSERT_GT(pid, 0);

  xcb_connection_t* c = xcb_connect(xvfb.display().c_str(), nullptr);
  ASSERT_EQ(xcb_connection_has_error(c), 0);
  std::optional<XWindow> window;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!window && std::chrono::steady_clock::now() < until) {
    window = findVelmora(c);
    if (!window) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  xcb_disconnect(c);
  stopProgram(pid);

  ASSERT_TRUE(window.has_value());
  EXPECT_EQ(window->wmClass, std::string("VelmoraVantle\0VelmoraVantle\0", 28));
  EXPECT_EQ(window->width, 1100);
  EXPECT_EQ(window->height, 760);
}

TEST(WindowTest, ShowsTheSharingHostsPictureFromTheProgramFolder) {
  const fs::path program = fs::path(VELMORA_FOLDER) / "Velmora";
  if (!fs::exists(fs::path(VELMORA_FOLDER) / "data" / "app.so")) {
    GTEST_SKIP() << "the program folder has no data/app.so";
  }
  // Four flat quarters: red, green / blue, yellow.
  const std::array<Colour, 4>& colours = shelltest::kQuarterColours;
  const standin::Picture picture = quarters(colours, 640, 400);
  std::unique_ptr<standin::ShareHost> host =
      standin::ShareHost::start({.width = 640, .height = 400});
  ASSERT_NE(host, nullptr);
  host->set_picture(picture);

  hosttest::XvfbServer xvfb("1280x900x24");
  ASSERT_FALSE(xvfb.display().empty());
  test_support::TempFolder home;  // the application keeps the viewed endpoint there
  std::vector<std::string> env = privateHome(home.path());
  env.push_back("ORVIX_URL=" + host->loopback_endpoint());
  env.push_back("LSAN_OPTIONS=suppressions=" VELMORA_LSAN_SUPPRESSIONS);
  const pid_t pid = startProgram(program.string(), {}, xvfb.display(), env);
  ASSERT_GT(pid, 0);

  xcb_connection_t* c = xcb_connect(xvfb.display().c_str(), nullptr);
  ASSERT_EQ(xcb_connection_has_error(c), 0);
  std::array<Spot, 4> spots{};
  const auto shown = [&spots] {
    for (const Spot& spot : spots) {
      if (spot.count < 5000) return false;
    }
    return true;
  };
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!shown() && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    spots = findColours(c, colours);
  }
  // "退出 Velmora" from the main window's own menu (a right-click on the viewer's top bar,
  // which has none of its own) ends the program with 0.
  click(c, 3, 600, 20);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  click(c, 1, 640, 32);
  const int code = waitForExit(pid, std::chrono::seconds(10));
  xcb_disconnect(c);

  EXPECT_EQ(code, 0);
  ASSERT_TRUE(shown()) << spots[0].count << " " << spots[1].count << " " << spots[2].count << " "
                       << spots[3].count;
  // In their places: red left of green and above blue, yellow right of blue, below green.
  EXPECT_LT(spots[0].x, spots[1].x);
  EXPECT_LT(spots[0].y, spots[2].y);
  EXPECT_GT(spots[3].x, spots[2].x);
  EXPECT_GT(spots[3].y, spots[1].y);
  EXPECT_FALSE(host->requests(standin::ShareChannel::loopback).empty());
  EXPECT_TRUE(host->violations().empty());
}

}  // namespace
