// Why a request to the X server failed. Values, never exceptions; code() is the text a
// host reply carries.
#pragma once

#include <cstdint>
#include <string_view>

#include "result/result.h"

namespace host::x11 {

enum class X11Error : std::uint8_t {
  no_display,          // the server cannot be reached (DISPLAY unset or refused)
  no_extension,        // the server lacks an extension the request needs
  request_failed,      // the server refused or could not answer a request
  window_gone,         // the window does not exist (any more)
  outside_screen,      // the area is empty or not inside the screen
  unsupported_visual,  // the screen's pixel format is not 24-bit true colour
};

std::string_view code(X11Error e);

template <class T>
using Result = result::Result<T, X11Error>;
using Status = result::Result<void, X11Error>;

}  // namespace host::x11
