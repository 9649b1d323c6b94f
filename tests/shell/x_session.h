// A test's or benchmark's programs on its private X server: starting one on a display,
// finding its main window, clicking through XTEST, grabbing the screen and finding flat
// colours on it, and waiting for the program's end.
#pragma once

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "standin/picture.h"

extern char** environ;

namespace shelltest {

// Starts `program` with `args` on `display`, in this process's environment with `extra`
// entries; the process id, or -1.
inline pid_t startProgram(const std::string& program, const std::vector<std::string>& args,
                          const std::string& display, const std::vector<std::string>& extra) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    if (entry.rfind("DISPLAY=", 0) != 0 && entry.rfind("QT_QPA_PLATFORM=", 0) != 0) {
      env.push_back(entry);
    }
  }
  env.push_back("DISPLAY=" + display);
  env.push_back("QT_QPA_PLATFORM=xcb");
  env.insert(env.end(), extra.begin(), extra.end());
  std::vector<char*> envp;
  for (std::string& entry : env) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::vector<char*> argv = {const_cast<char*>(program.c_str())};
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), envp.data()) != 0) {
    return -1;
  }
  return pid;
}

// Environment entries that keep a program's per-user files (its data, settings, caches)
// inside `folder`.
inline std::vector<std::string> privateHome(const std::string& folder) {
  return {"HOME=" + folder,           "LOCALAPPDATA=" + folder,
          "XDG_DATA_HOME=" + folder,  "XDG_CONFIG_HOME=" + folder,
          "XDG_CACHE_HOME=" + folder, "XDG_RUNTIME_DIR=" + folder};
}

inline void stopProgram(pid_t pid) {
  kill(pid, SIGTERM);
  int status = 0;
  waitpid(pid, &status, 0);
}

// The process's exit status once it ends within `limit`; -1 otherwise (it is then killed).
inline int waitForExit(pid_t pid, std::chrono::seconds limit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  int status = 0;
  while (std::chrono::steady_clock::now() < until) {
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  stopProgram(pid);
  return -1;
}

// A click of `button` at (x, y) on the root window, through XTEST.
inline void click(xcb_connection_t* c, std::uint8_t button, std::int16_t x, std::int16_t y) {
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  xcb_test_fake_input(c, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root, x, y, 0);
  xcb_test_fake_input(c, XCB_BUTTON_PRESS, button, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
  xcb_test_fake_input(c, XCB_BUTTON_RELEASE, button, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
  xcb_flush(c);
}

struct XWindow {
  std::string title;
  std::string wmClass;  // instance, NUL, class, NUL
  std::int16_t x = 0;   // of its top-left corner on the root window
  std::int16_t y = 0;
  std::uint16_t width = 0;
  std::uint16_t height = 0;
};

inline std::string property(xcb_connection_t* c, xcb_window_t w, xcb_atom_t atom) {
  const xcb_get_property_cookie_t cookie =
      xcb_get_property(c, 0, w, atom, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024);
  std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
      xcb_get_property_reply(c, cookie, nullptr), &std::free);
  if (!reply) return {};
  const auto* bytes = static_cast<const char*>(xcb_get_property_value(reply.get()));
  return std::string(bytes, static_cast<std::size_t>(xcb_get_property_value_length(reply.get())));
}

// The mapped top-level window titled "Velmora", once there is one.
inline std::optional<XWindow> findVelmora(xcb_connection_t* c) {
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
    std::unique_ptr<xcb_translate_coordinates_reply_t, decltype(&std::free)> place(
        xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, w, root, 0, 0), nullptr),
        &std::free);
    if (place) {
      found.x = place->dst_x;
      found.y = place->dst_y;
    }
    return found;
  }
  return std::nullopt;
}

struct Colour {
  int r, g, b;
};

// Four flat colours far apart, for quarters(): red, green / blue, yellow.
inline constexpr std::array<Colour, 4> kQuarterColours = {
    Colour{220, 40, 40}, Colour{40, 200, 60}, Colour{40, 60, 220}, Colour{230, 210, 40}};

// Where pixels of `colour` are on the root window (their centre) and how many there are.
struct Spot {
  double x = 0, y = 0;
  long count = 0;
};

// The root window's pixels as the X server has them now (empty when it has no 24-bit
// image to give).
struct Shot {
  int width = 0, height = 0;
  std::vector<std::uint8_t> bgrx;  // B, G, R, X per pixel, rows top to bottom

  bool empty() const { return bgrx.empty(); }
  Colour at(int x, int y) const {
    const std::uint8_t* p = &bgrx[static_cast<std::size_t>(y * width + x) * 4];
    return {p[2], p[1], p[0]};
  }
};

inline Shot grab(xcb_connection_t* c) {
  Shot shot;
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  std::unique_ptr<xcb_get_image_reply_t, decltype(&std::free)> image(
      xcb_get_image_reply(c,
                          xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, screen->root, 0, 0,
                                        screen->width_in_pixels, screen->height_in_pixels, ~0u),
                          nullptr),
      &std::free);
  if (!image || image->depth != 24) return shot;
  shot.width = screen->width_in_pixels;
  shot.height = screen->height_in_pixels;
  const std::uint8_t* px = xcb_get_image_data(image.get());
  shot.bgrx.assign(px, px + static_cast<std::size_t>(shot.width * shot.height) * 4);
  return shot;
}

inline bool near(const Colour& a, const Colour& b, int tolerance = 2) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
         std::abs(a.b - b.b) <= tolerance;
}

inline std::array<Spot, 4> findColours(const Shot& shot, const std::array<Colour, 4>& colours) {
  std::array<Spot, 4> spots{};
  for (int y = 0; y < shot.height; ++y) {
    for (int x = 0; x < shot.width; ++x) {
      const Colour px = shot.at(x, y);
      for (std::size_t i = 0; i < colours.size(); ++i) {
        if (near(px, colours[i])) {
          spots[i].x += x;
          spots[i].y += y;
          ++spots[i].count;
        }
      }
    }
  }
  for (Spot& spot : spots) {
    if (spot.count > 0) {
      spot.x /= static_cast<double>(spot.count);
      spot.y /= static_cast<double>(spot.count);
    }
  }
  return spots;
}

inline std::array<Spot, 4> findColours(xcb_connection_t* c, const std::array<Colour, 4>& colours) {
  return findColours(grab(c), colours);
}

// A picture of four flat quarters: colours[0] top left, [1] top right, [2] bottom left,
// [3] bottom right.
inline standin::Picture quarters(const std::array<Colour, 4>& colours, std::uint32_t width,
                                 std::uint32_t height) {
  standin::Picture picture;
  picture.width = width;
  picture.height = height;
  picture.rgb.resize(static_cast<std::size_t>(width) * height * 3);
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      const Colour& c = colours[(y < height / 2 ? 0u : 2u) + (x < width / 2 ? 0u : 1u)];
      std::uint8_t* p = &picture.rgb[(static_cast<std::size_t>(y) * width + x) * 3];
      p[0] = static_cast<std::uint8_t>(c.r);
      p[1] = static_cast<std::uint8_t>(c.g);
      p[2] = static_cast<std::uint8_t>(c.b);
    }
  }
  return picture;
}

}  // namespace shelltest
