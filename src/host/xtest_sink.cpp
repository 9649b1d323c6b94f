#include "host/xtest_sink.h"

namespace host {

namespace {

// X key codes are the Linux input event codes shifted by 8.
constexpr int kEvdevOffset = 8;

bool isModifier(std::uint32_t sym) { return sym >= 0xFFE1 && sym <= 0xFFEE; }

}  // namespace

bool XTestSink::movePointer(std::int32_t x, std::int32_t y) {
  return input_.movePointer(x, y).ok();
}

bool XTestSink::button(Button b, bool down) {
  return input_.button(static_cast<std::uint8_t>(b), down).ok();
}

bool XTestSink::keysym(std::uint32_t sym, bool down) {
  if (isModifier(sym)) {
    const auto place = input_.keyFor(sym);
    return place && input_.key(place->keycode, down).ok();
  }
  // Other keys are typed whole on the press; the release has nothing left to do.
  return !down || input_.type(sym).ok();
}

bool XTestSink::physicalKey(std::uint16_t code, bool down) {
  if (code == 0 || code + kEvdevOffset > 255) return false;
  return input_.key(static_cast<xcb_keycode_t>(code + kEvdevOffset), down).ok();
}

}  // namespace host
