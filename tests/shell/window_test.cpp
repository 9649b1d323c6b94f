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

#include "host/temp_folder.h"
#include "host/xvfb_server.h"
#include "shell/x_session.h"
#include "standin/share_host.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using shelltest::Colour;
using shelltest::findColours;
using shelltest::privateHome;
using shelltest::quarters;
using shelltest::Spot;
using shelltest::startProgram;
using shelltest::stopProgram;

struct XWindow {
  std::string title;
  std::string wmClass;  // instance, NUL, class, NUL
  std::uint16_t width = 0;
  std::uint16_t height = 0;
};

std::string property(xcb_connection_t* c, xcb_window_t w, xcb_atom_t atom) {
  const xcb_get_property_cookie_t cookie =
      xcb_get_property(c, 0, w, atom, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024);
  std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
      xcb_get_property_reply(c, cookie, nullptr), &std::free);
  if (!reply) return {};
  const auto* bytes = static_cast<const char*>(xcb_get_property_value(reply.get()));
  return std::string(bytes, static_cast<std::size_t>(xcb_get_property_value_length(reply.get())));
}

// The mapped top-level window titled "Velmora", once there is one.
std::optional<XWindow> findVelmora(xcb_connection_t* c) {
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  std::unique_ptr<xcb_query_tree_reply_t, decltype(&std::free)> tree(
      xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr), &std::free);
  if (!tree) return std::nullopt;
  const xcb_window_t* children = xcb_query_tree_children(tree.get());
  for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
    const xcb_window_t w = children[i];
    std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> attributes(
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), nullptr), &std::free);
    if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE) continue;
    XWindow found;
    found.title = property(c, w, XCB_ATOM_WM_NAME);
    if (found.title != "Velmora") continue;
    found.wmClass = property(c, w, XCB_ATOM_WM_CLASS);
    std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)> geometry(
        xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr), &std::free);
    if (geometry) {
      found.width = geometry->width;
      found.height = geometry->height;
    }
    return found;
  }
  return std::nullopt;
}

TEST(WindowTest, MainWindowUnderXvfb) {
  hosttest::XvfbServer xvfb("1280x900x24");
  ASSERT_FALSE(xvfb.display().empty());
  hosttest::TempFolder folder;
  const fs::path root(folder.path());
  fs::create_directories(root / "data");
  fs::copy_file(VELMORA_EXE, root / "Velmora");
  fs::copy_file(VELMORA_FAKE_APP, root / "data" / "app.so");

  hosttest::TempFolder home;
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

// A click of `button` at (x, y) on the root window, through XTEST.
void click(xcb_connection_t* c, std::uint8_t button, std::int16_t x, std::int16_t y) {
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  xcb_test_fake_input(c, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root, x, y, 0);
  xcb_test_fake_input(c, XCB_BUTTON_PRESS, button, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
  xcb_test_fake_input(c, XCB_BUTTON_RELEASE, button, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
  xcb_flush(c);
}

// The process's exit status once it ends within `limit`; -1 otherwise (it is then killed).
int waitForExit(pid_t pid, std::chrono::seconds limit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  int status = 0;
  while (std::chrono::steady_clock::now() < until) {
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  stopProgram(pid);
  return -1;
}

TEST(WindowTest, ShowsTheSharingHostsPictureFromTheProgramFolder) {
  const fs::path program = fs::path(VELMORA_FOLDER) / "Velmora";
  if (!fs::exists(fs::path(VELMORA_FOLDER) / "data" / "app.so")) {
    GTEST_SKIP() << "the program folder has no data/app.so";
  }
  // Four flat quarters: red, green / blue, yellow.
  const std::array<Colour, 4> colours = {Colour{220, 40, 40}, Colour{40, 200, 60},
                                         Colour{40, 60, 220}, Colour{230, 210, 40}};
  const standin::Picture picture = quarters(colours, 640, 400);
  std::unique_ptr<standin::ShareHost> host =
      standin::ShareHost::start({.width = 640, .height = 400});
  ASSERT_NE(host, nullptr);
  host->set_picture(picture);

  hosttest::XvfbServer xvfb("1280x900x24");
  ASSERT_FALSE(xvfb.display().empty());
  hosttest::TempFolder home;  // the application keeps the viewed endpoint there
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
