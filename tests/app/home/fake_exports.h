// What the test program's own copies of the desktop program's exports were called with.
#pragma once

#include <cstdint>
#include <vector>

namespace hometest {

struct ExportCalls {
  std::vector<std::int32_t> fullscreen;
  std::vector<std::int32_t> remoteKeyboard;
  std::vector<void (*)()> onClose;
};

ExportCalls& exportCalls();

}  // namespace hometest
