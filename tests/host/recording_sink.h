// An input sink that writes down what it is asked to do, one line per call ("move 100,50",
// "button 1 down", "sym ff0d up", "code 30 down"); with `failing` every call reports failure.
#pragma once

#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "host/input_replay.h"

namespace hosttest {

class Recorder : public host::InputSink {
 public:
  bool movePointer(std::int32_t x, std::int32_t y) override {
    return log("move " + std::to_string(x) + "," + std::to_string(y));
  }
  bool button(host::Button b, bool down) override {
    return log("button " + std::to_string(static_cast<int>(b)) + (down ? " down" : " up"));
  }
  bool keysym(std::uint32_t sym, bool down) override {
    char hex[16];
    std::snprintf(hex, sizeof hex, "%x", sym);
    return log("sym " + std::string(hex) + (down ? " down" : " up"));
  }
  bool physicalKey(std::uint16_t code, bool down) override {
    return log("code " + std::to_string(code) + (down ? " down" : " up"));
  }
  bool log(std::string line) {
    std::lock_guard<std::mutex> lock(mutex);
    events.push_back(std::move(line));
    return !failing;
  }
  // The lines so far, taken away (a server thread may be adding to them).
  std::vector<std::string> take() {
    std::lock_guard<std::mutex> lock(mutex);
    return std::exchange(events, {});
  }
  std::mutex mutex;
  std::vector<std::string> events;
  bool failing = false;
};

}  // namespace hosttest
