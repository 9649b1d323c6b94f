// The input sink of a share on this PC's X server: pointer and buttons through XTEST,
// keysyms typed on whatever key has them (or a lent one), physical keys by the Linux
// event code's X key code (event code + 8, the evdev layout every X server uses today).
// Borrows the Input, which must outlive it.
#pragma once

#include "host/input_replay.h"
#include "host/x11/input.h"

namespace host {

class XTestSink final : public InputSink {
 public:
  explicit XTestSink(x11::Input& input) : input_(input) {}

  bool movePointer(std::int32_t x, std::int32_t y) override;
  bool button(Button button, bool down) override;
  bool keysym(std::uint32_t keysym, bool down) override;
  bool physicalKey(std::uint16_t code, bool down) override;

 private:
  x11::Input& input_;
};

}  // namespace host
