// What of one window the X server shows and where input aimed at it would land, for a
// share of that window: its own pixels kept while it is covered (Composite's automatic
// redirection, which leaves the screen as it was), the windows stacked above it, whether it
// is the window under a point, and whether it has the keyboard focus.
#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "host/x11/capture.h"
#include "host/x11/display.h"

namespace host::x11 {

class WindowPixels {
 public:
  // Redirects `xid` for the object's life; none when the server has no Composite or the
  // window cannot be redirected. A window a compositing manager already redirects has its
  // own pixels too.
  static std::unique_ptr<WindowPixels> keep(Display& display, xcb_window_t xid);
  ~WindowPixels();
  WindowPixels(const WindowPixels&) = delete;
  WindowPixels& operator=(const WindowPixels&) = delete;

 private:
  WindowPixels(Display& display, xcb_window_t xid, bool ours)
      : display_(display), xid_(xid), ours_(ours) {}
  Display& display_;
  xcb_window_t xid_;
  bool ours_;  // redirected by us, so undone by us
};

// The parts of `area` (root coordinates) that windows stacked above `xid`'s top-level
// window cover.
std::vector<Area> coveringAreas(Display& display, xcb_window_t xid, const Area& area);

// Whether the window that a pointer at (x, y) on the root window would reach is `xid` or
// one inside it.
bool windowAt(Display& display, xcb_window_t xid, std::int32_t x, std::int32_t y);

// Whether key presses go to `xid` now: the focus is on it or inside it, or the focus
// follows the pointer and the pointer is over it.
bool hasKeyboard(Display& display, xcb_window_t xid);

}  // namespace host::x11
