// Pictures of the X screen: an area of the root window as tightly packed RGB rows (3 bytes
// a pixel, top row first), the canvas format of the frame encoder.
//
// A Capture reads through a MIT-SHM segment when the server offers one (one copy, no
// socket traffic), else with plain GetImage requests; either way one area is one request,
// so a picture is the screen at one moment, never parts of two. When shared memory cannot
// be had the process's log (standard error) says so once. It owns its segment and
// detaches it when destroyed; it must not outlive its Display. One thread at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <xcb/xcb.h>

#include "host/x11/display.h"

namespace host::x11 {

struct Area {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

class Capture {
 public:
  // Fails with unsupported_visual unless the screen is 24-bit true colour in 32-bit
  // pixels (the X servers of today). With `useShm` false, GetImage only.
  static Result<std::unique_ptr<Capture>> make(Display& display, bool useShm = true);
  ~Capture();
  Capture(const Capture&) = delete;
  Capture& operator=(const Capture&) = delete;

  // The pixels of `area` of the root window into `rgb` (resized to width × height × 3).
  // outside_screen unless the area is non-empty and inside the screen.
  Status grab(const Area& area, std::vector<std::uint8_t>& rgb);
  // The pixels of `area` of `window` (in its own coordinates): its own content, covered
  // parts included, when the window is redirected (window_view.h). request_failed when the
  // server refuses the area.
  Status grabWindow(xcb_window_t window, const Area& area, std::vector<std::uint8_t>& rgb);

  // The pixels of `area` as the server holds them (4 bytes a pixel: blue, green, red,
  // unused; rows packed), valid until the next call. outside_screen as for grab; with a
  // `window`, of that window as for grabWindow.
  Result<const std::uint8_t*> grabRaw(const Area& area, xcb_window_t window = XCB_NONE);

  // The pixels of each of `areas` as grabRaw gives them, asked for all at once (one round
  // trip), valid until the next call. The areas must not overlap (their pixels together
  // fit the screen); outside_screen when one is not inside it. With a `window`, of that
  // window (in its coordinates).
  Result<std::vector<const std::uint8_t*>> grabAll(const std::vector<Area>& areas,
                                                   xcb_window_t window = XCB_NONE);

  bool sharedMemory() const { return segment_ != 0; }

 private:
  explicit Capture(Display& display) : display_(display) {}
  bool attachShm(std::size_t bytes);
  void detachShm();
  Status grabRgb(const Area& area, xcb_window_t window, std::vector<std::uint8_t>& rgb);

  Display& display_;
  std::uint32_t segment_ = 0;  // xcb_shm_seg_t, 0 when none
  void* memory_ = nullptr;
  std::size_t capacity_ = 0;
  std::vector<ReplyPtr<xcb_get_image_reply_t>> plain_;  // the last plain replies, read by
                                                        // grabRaw's and grabAll's callers
};

}  // namespace host::x11
