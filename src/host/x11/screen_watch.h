// What was drawn on the screen, told by the X server itself: a Damage object on the root
// window (which gathers the drawing of every window), or on one window, reported once each
// time it becomes non-empty, taken as XFixes region rectangles, and XFixes' notice of each
// new pointer shape. Between two drawings nothing needs to be read from the screen.
//
// Owns its damage object and region on its Display's connection and reads that
// connection's events (the Display must have no other reader of events); must not outlive
// the Display. One thread at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "host/x11/capture.h"
#include "host/x11/display.h"

namespace host::x11 {

class ScreenWatch {
 public:
  // Of the root window, or of `window` (its rectangles then in its own coordinates).
  // no_extension unless the server has Damage 1.1 and XFixes 2 or later.
  static Result<std::unique_ptr<ScreenWatch>> make(Display& display,
                                                   xcb_window_t window = XCB_NONE);
  ~ScreenWatch();
  ScreenWatch(const ScreenWatch&) = delete;
  ScreenWatch& operator=(const ScreenWatch&) = delete;

  // True when something was drawn since the last take() (reads the events queued, no round
  // trip: a drawing finished before this call has its notice on the connection already).
  bool drawn();
  // True once after each change of the pointer's shape, and on the first call.
  bool cursorChanged();
  // The rectangles drawn since the last take, in the watched window's coordinates, and the
  // damage cleared on the server. Run it under a server grab so no drawing falls between it
  // and the grab of those rectangles.
  Result<std::vector<Area>> take();

 private:
  explicit ScreenWatch(Display& display) : display_(display) {}
  void readEvents();

  Display& display_;
  std::uint32_t damage_ = 0;  // xcb_damage_damage_t
  std::uint32_t region_ = 0;  // xcb_xfixes_region_t
  std::uint8_t damageEvent_ = 0;
  std::uint8_t xfixesEvent_ = 0;
  bool drawn_ = true;  // the first capture reads everything
  bool cursorChanged_ = true;
};

// Holds every other client of the server off while alive, so several requests see one
// moment of the screen.
class ServerGrab {
 public:
  explicit ServerGrab(Display& display);
  ~ServerGrab();
  ServerGrab(const ServerGrab&) = delete;
  ServerGrab& operator=(const ServerGrab&) = delete;

 private:
  Display& display_;
};

}  // namespace host::x11
