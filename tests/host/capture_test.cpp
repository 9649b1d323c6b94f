// Screen capture against a private Xvfb: the shared memory path really used, and every
// picture one moment of the screen while another client keeps redrawing it.
#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "host/x11/capture.h"
#include "host/x11/display.h"
#include "xvfb_display.h"

namespace {

using host::x11::Area;
using host::x11::Display;

// One of two test pictures, as X pixels (blue, green, red, unused) and as RGB.
std::uint32_t pictureColour(int which, std::uint32_t x, std::uint32_t y) {
  const std::uint32_t v = which == 0 ? (x * 3 + y * 5) : (x * 11) ^ (y * 7);
  return (v & 0xFFFFFFu) | (which == 0 ? 0x800000u : 0x000080u);
}

std::vector<std::uint8_t> pictureRgb(int which, const Area& a) {
  std::vector<std::uint8_t> rgb;
  rgb.reserve(std::size_t{a.width} * a.height * 3);
  for (std::uint32_t y = 0; y < a.height; ++y) {
    for (std::uint32_t x = 0; x < a.width; ++x) {
      const std::uint32_t p = pictureColour(which, static_cast<std::uint32_t>(a.x) + x,
                                            static_cast<std::uint32_t>(a.y) + y);
      rgb.push_back(static_cast<std::uint8_t>(p >> 16));
      rgb.push_back(static_cast<std::uint8_t>(p >> 8));
      rgb.push_back(static_cast<std::uint8_t>(p));
    }
  }
  return rgb;
}

// A client of its own that redraws the whole screen with one picture and then the other,
// each in one request, as fast as the server takes them.
class AlternatingDrawer {
 public:
  explicit AlternatingDrawer(const std::string& name) {
    auto opened = Display::open(name);
    if (!opened) return;
    display_ = std::move(opened.value());
    xcb_connection_t* c = display_->connection();
    const std::uint16_t w = display_->width(), h = display_->height();
    gc_ = xcb_generate_id(c);
    xcb_create_gc(c, gc_, display_->root(), 0, nullptr);
    for (int which = 0; which < 2; ++which) {
      pixmaps_[which] = xcb_generate_id(c);
      xcb_create_pixmap(c, 24, pixmaps_[which], display_->root(), w, h);
      // In strips below the request size limit.
      constexpr std::uint16_t kRows = 64;
      std::vector<std::uint32_t> strip(std::size_t{w} * kRows);
      for (std::uint16_t y0 = 0; y0 < h; y0 += kRows) {
        const std::uint16_t rows = std::min<std::uint16_t>(kRows, h - y0);
        for (std::uint32_t y = 0; y < rows; ++y) {
          for (std::uint32_t x = 0; x < w; ++x) {
            strip[std::size_t{y} * w + x] = pictureColour(which, x, y0 + y);
          }
        }
        xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmaps_[which], gc_, w, rows, 0,
                      static_cast<std::int16_t>(y0), 0, 24, std::uint32_t{w} * rows * 4,
                      reinterpret_cast<const std::uint8_t*>(strip.data()));
      }
    }
    draw(0);
    display_->sync();
    thread_ = std::thread([this] {
      for (int which = 1; !stop_; which ^= 1) {
        draw(which);
        display_->sync();
        ++drawn_;
      }
    });
  }
  ~AlternatingDrawer() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }

  bool running() const { return display_ != nullptr; }
  std::uint64_t drawn() const { return drawn_; }

 private:
  void draw(int which) {
    xcb_copy_area(display_->connection(), pixmaps_[which], display_->root(), gc_, 0, 0, 0, 0,
                  display_->width(), display_->height());
  }

  std::unique_ptr<Display> display_;
  xcb_gcontext_t gc_ = 0;
  xcb_pixmap_t pixmaps_[2] = {};
  std::atomic<bool> stop_{false};
  std::atomic<std::uint64_t> drawn_{0};
  std::thread thread_;
};

class Capture : public hosttest::XvfbDisplayTest {
 protected:
  // Large enough that a picture read in bands of a few MiB would need more than one.
  Capture() : XvfbDisplayTest("1280x1024x24") {}
};

TEST_F(Capture, SharedMemoryStaysInUseAcrossGrabs) {
  auto capture = host::x11::Capture::make(*display);
  ASSERT_TRUE(capture.ok());
  ASSERT_TRUE(capture.value()->sharedMemory()) << "the server offers MIT-SHM";
  std::vector<std::uint8_t> rgb;
  for (const Area& a : {Area{0, 0, 1280, 1024}, Area{17, 9, 301, 203}}) {
    ASSERT_TRUE(capture.value()->grab(a, rgb).ok());
    // A refused segment falls back to plain requests without failing the grab.
    EXPECT_TRUE(capture.value()->sharedMemory()) << "the grab fell back to plain requests";
  }
}

TEST_F(Capture, EveryPictureIsOneOfTheDrawnOnesWhileTheScreenIsRedrawn) {
  AlternatingDrawer drawer(server.display());
  ASSERT_TRUE(drawer.running());
  const Area areas[] = {{0, 0, 1280, 1024}, {100, 300, 1000, 600}};
  for (const bool shm : {true, false}) {
    auto capture = host::x11::Capture::make(*display, shm);
    ASSERT_TRUE(capture.ok());
    for (const Area& a : areas) {
      const std::vector<std::uint8_t> pictures[2] = {pictureRgb(0, a), pictureRgb(1, a)};
      std::vector<std::uint8_t> rgb;
      for (int round = 0; round < 40; ++round) {
        const std::uint64_t before = drawer.drawn();
        ASSERT_TRUE(capture.value()->grab(a, rgb).ok());
        ASSERT_TRUE(rgb == pictures[0] || rgb == pictures[1])
            << (shm ? "shm" : "plain") << " round " << round << ": a picture mixing both";
        // The drawer moves on between grabs, so grabs meet it mid-way.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (drawer.drawn() == before && std::chrono::steady_clock::now() < deadline) {
          std::this_thread::yield();
        }
      }
      EXPECT_EQ(capture.value()->sharedMemory(), shm);
    }
  }
}

}  // namespace
