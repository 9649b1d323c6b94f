// The program under a private Xvfb, started from a program folder of its own with the
// fake application: its main window's title, WM_CLASS (instance and class) and size in
// device pixels as the X server has them.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <xcb/xcb.h>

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

extern char** environ;

namespace {

namespace fs = std::filesystem;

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

  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    if (entry.rfind("DISPLAY=", 0) != 0 && entry.rfind("QT_QPA_PLATFORM=", 0) != 0) {
      env.push_back(entry);
    }
  }
  env.push_back("DISPLAY=" + xvfb.display());
  env.push_back("QT_QPA_PLATFORM=xcb");
  env.push_back("RESOURCE_NAME=somethingelse");  // the program's WM_CLASS holds regardless
  std::vector<char*> envp;
  for (std::string& entry : env) envp.push_back(entry.data());
  envp.push_back(nullptr);
  const std::string program = (root / "Velmora").string();
  const char* argv[] = {program.c_str(), "-name", "ignored", nullptr};
  pid_t pid = -1;
  ASSERT_EQ(posix_spawn(&pid, program.c_str(), nullptr, nullptr, const_cast<char* const*>(argv),
                        envp.data()),
            0);

  xcb_connection_t* c = xcb_connect(xvfb.display().c_str(), nullptr);
  ASSERT_EQ(xcb_connection_has_error(c), 0);
  std::optional<XWindow> window;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!window && std::chrono::steady_clock::now() < until) {
    window = findVelmora(c);
    if (!window) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  xcb_disconnect(c);
  kill(pid, SIGTERM);
  int status = 0;
  waitpid(pid, &status, 0);

  ASSERT_TRUE(window.has_value());
  EXPECT_EQ(window->wmClass, std::string("VelmoraVantle\0VelmoraVantle\0", 28));
  EXPECT_EQ(window->width, 1100);
  EXPECT_EQ(window->height, 760);
}

}  // namespace
