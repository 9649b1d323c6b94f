// A window's titles as a window manager reads them from the X server: _NET_WM_NAME and
// WM_NAME (decoded from its text property). Kept apart from Qt's headers, which clash with
// Xlib's macros.
#pragma once

#include <string>

namespace hometest {

struct Titles {
  std::string netWmName;  // UTF-8
  std::string wmName;     // decoded to UTF-8
};

// On the display that DISPLAY names; empty texts for what the window does not have.
Titles titlesOf(unsigned long window);

}  // namespace hometest
