// A test's or benchmark's programs on its private X server: starting one on a display,
// and finding flat colours on the screen.
#pragma once

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <xcb/xcb.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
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

struct Colour {
  int r, g, b;
};

// Where pixels of `colour` are on the root window (their centre) and how many there are.
struct Spot {
  double x = 0, y = 0;
  long count = 0;
};

inline std::array<Spot, 4> findColours(xcb_connection_t* c, const std::array<Colour, 4>& colours) {
  std::array<Spot, 4> spots{};
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  std::unique_ptr<xcb_get_image_reply_t, decltype(&std::free)> image(
      xcb_get_image_reply(c,
                          xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, screen->root, 0, 0,
                                        screen->width_in_pixels, screen->height_in_pixels, ~0u),
                          nullptr),
      &std::free);
  if (!image || image->depth != 24) return spots;
  const std::uint8_t* px = xcb_get_image_data(image.get());  // B, G, R, X
  for (int y = 0; y < screen->height_in_pixels; ++y) {
    for (int x = 0; x < screen->width_in_pixels; ++x, px += 4) {
      for (std::size_t i = 0; i < colours.size(); ++i) {
        if (std::abs(px[2] - colours[i].r) <= 2 && std::abs(px[1] - colours[i].g) <= 2 &&
            std::abs(px[0] - colours[i].b) <= 2) {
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
