// The windows a user can share: the window manager's client list (_NET_CLIENT_LIST), or,
// without a window manager, the root window's mapped children. Titles are UTF-8
// (_NET_WM_NAME, else WM_NAME).
#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/x11/display.h"

namespace host::x11 {

// The largest picture a share sends.
inline constexpr std::uint32_t kMaxShareWidth = 3840;
inline constexpr std::uint32_t kMaxShareHeight = 2160;

struct WindowInfo {
  xcb_window_t xid = 0;
  std::string title;
  std::int32_t x = 0;  // position of the window's inside on the root window
  std::int32_t y = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool mapped = false;  // viewable: it and all its ancestors are mapped
  // Shareable as it is: mapped, and no larger than the largest picture.
  bool fits() const {
    return mapped && width >= 1 && height >= 1 && width <= kMaxShareWidth &&
           height <= kMaxShareHeight;
  }
};

// Every listed window in stacking order of the list (bottom first when the window
// manager keeps it so). Fails only when the server does not answer.
Result<std::vector<WindowInfo>> listWindows(Display& display);

// One window's current state; window_gone when it does not exist.
Result<WindowInfo> describeWindow(Display& display, xcb_window_t xid);

}  // namespace host::x11
