// A share's pictures from this PC's X server: one monitor (a desktop share) or one window
// (followed as it moves and resizes; the part of it inside the screen). A window's
// picture is its own content: where other windows cover it, its redirected pixels when X
// gives them (Composite), else black; never another window's pixels. A window share's
// input goes only into that window (inputScope(), on a connection of its own). Owns its X
// connections; one thread at a time for capture (the server serialises calls).
//
// Capture follows the server's damage reports (a window share's own damage, when X keeps
// its pixels; else it reads the window whole each time): a
// request while nothing was drawn reads nothing from the screen (the picture is "same"),
// otherwise only the drawn rectangles are read, all at one moment (under a server grab),
// and compared; the whole area is read at most once a second besides, against damage the
// server never reported. Without the Damage extension every request reads the whole area.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "host/frame_source.h"
#include "host/screen_picture.h"
#include "host/x11/capture.h"
#include "host/x11/display.h"
#include "host/x11/monitors.h"
#include "host/x11/screen_watch.h"
#include "host/x11/window_view.h"

namespace host {

class X11FrameSource final : public FrameSource {
 public:
  // The monitor with `key`; none when the display or the monitor cannot be found.
  static std::unique_ptr<X11FrameSource> monitor(std::uint64_t key,
                                                 const std::string& display = {});
  // The window `xid`; none when the display cannot be reached or the window is gone.
  static std::unique_ptr<X11FrameSource> window(std::uint32_t xid, const std::string& display = {});
  // Every visible window: the part of the screen that holds them all, followed as they
  // move; none when the display cannot be reached.
  static std::unique_ptr<X11FrameSource> allWindows(const std::string& display = {});

  ~X11FrameSource() override;

  CaptureFailure capture(Captured& out) override;
  bool gone() override;
  InputScope* inputScope() override { return scope_.get(); }

  // What capture has read from the screen so far, to see what it costs.
  struct Reads {
    std::uint64_t pixels = 0;       // every pixel read
    std::uint64_t wholePixels = 0;  // of them, in reads of the whole area
  };
  const Reads& reads() const { return reads_; }

 private:
  X11FrameSource(std::unique_ptr<x11::Display> display, std::unique_ptr<x11::Capture> capture);
  // Damage-driven capture from now on: of the screen, or of the shared `window`.
  void watchScreen(xcb_window_t window = XCB_NONE);
  // The picture of `area` (of the screen, or of `window` in its own coordinates) into out:
  // pixels, size and what changed.
  CaptureFailure captureArea(const x11::Area& area, Captured& out, xcb_window_t window = XCB_NONE);
  // The shared monitor, read again from the server at most once a second.
  std::optional<x11::MonitorInfo> sharedMonitor();
  void readCursor(Captured& out);

  std::unique_ptr<x11::Display> display_;
  std::unique_ptr<x11::Capture> capture_;
  std::unique_ptr<x11::WindowPixels> pixels_;  // a window share's own pixels, when X keeps them
  std::unique_ptr<InputScope> scope_;          // a window share's input target
  std::optional<std::uint64_t> monitorKey_;
  std::uint32_t xid_ = 0;
  bool allWindows_ = false;
  // The pointer shape last read, kept as its "cursor" value until the server's serial moves.
  std::optional<std::uint32_t> cursorSerial_;
  std::string cursorText_;
  // Damage-driven capture: none without the extensions (or for a window share whose
  // pixels X does not keep).
  std::unique_ptr<x11::ScreenWatch> watch_;
  ScreenPicture picture_;
  std::optional<x11::Area> pictureArea_;  // where picture_ was last read from
  bool wholeNext_ = true;                 // the next capture reads the whole area
  std::chrono::steady_clock::time_point lastWhole_;
  Reads reads_;
  std::optional<x11::MonitorInfo> monitor_;
  std::chrono::steady_clock::time_point monitorRead_;
};

}  // namespace host
