// The monitors of the X screen (RandR 1.5 monitors), or the whole screen as one monitor
// when the server has no RandR.
#pragma once

#include <cstdint>
#include <vector>

#include "host/x11/display.h"

namespace host::x11 {

struct MonitorInfo {
  std::uint64_t key = 0;  // stable while the server runs: the monitor's name atom
  bool primary = false;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::int32_t x = 0;  // origin on the root window
  std::int32_t y = 0;
};

// Active monitors, the primary one marked (the first when none is).
Result<std::vector<MonitorInfo>> listMonitors(Display& display);

}  // namespace host::x11
