// Waiting on the real event loop for what a synthetic host records, for the viewer's
// tests against a live host.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "app/net/test_hosts.h"

namespace testhost {

// Processes events until `done` holds; false when `limit` passed first.
inline bool spinUntil(const std::function<bool()>& done,
                      std::chrono::milliseconds limit = std::chrono::milliseconds(5000)) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    spin(std::chrono::milliseconds(5));
  }
  return true;
}

// Some recorded request line holds `part`.
inline bool anyHolds(const std::vector<std::string>& lines, const std::string& part) {
  for (const std::string& line : lines)
    if (line.find(part) != std::string::npos) return true;
  return false;
}

}  // namespace testhost
