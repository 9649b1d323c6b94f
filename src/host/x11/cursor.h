// The pointer's current shape (XFixes): ARGB pixels with the hot spot, and a serial that
// changes whenever the shape does, so a share sends a shape only when it changed.
#pragma once

#include <cstdint>
#include <vector>

#include "host/x11/display.h"

namespace host::x11 {

struct CursorShape {
  std::uint32_t serial = 0;
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  std::uint16_t hotX = 0;
  std::uint16_t hotY = 0;
  std::int16_t x = 0;  // the pointer's position on the root window
  std::int16_t y = 0;
  std::vector<std::uint32_t> argb;  // premultiplied, width × height, rows top first
};

// no_extension when the server has no XFixes 2 or later.
Result<CursorShape> currentCursor(Display& display);

}  // namespace host::x11
