// Synthetic input on the X server through XTEST: pointer moves in root coordinates, button
// presses and key presses by X key code. The caller checks that a share grants control and
// that positions lie inside the shared area; this layer only replays.
#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <memory>
#include <optional>

#include "host/x11/display.h"

namespace host::x11 {

class Input {
 public:
  // no_extension when the server has no XTEST.
  static Result<std::unique_ptr<Input>> make(Display& display);

  Status movePointer(std::int32_t x, std::int32_t y);
  // X buttons: 1 left, 2 middle, 3 right, 4/5 wheel up/down, 6/7 wheel left/right.
  Status button(std::uint8_t button, bool down);
  Status key(xcb_keycode_t keycode, bool down);

  // Where a keysym is on the keyboard: its key code, and whether Shift produces it.
  struct KeyPlace {
    xcb_keycode_t keycode = 0;
    bool shifted = false;
  };
  // The key that produces `keysym` without modifiers or with Shift; none when no key has it.
  std::optional<KeyPlace> keyFor(xcb_keysym_t keysym);

  // Presses and releases a key that produces `keysym`, Shift included where needed; a
  // keysym no key has is typed on a key without symbols that is lent to it for the press
  // and given back afterwards.
  Status type(xcb_keysym_t keysym);

 private:
  explicit Input(Display& display) : display_(display) {}
  Status fake(std::uint8_t type, std::uint8_t detail, std::int16_t x = 0, std::int16_t y = 0);

  Display& display_;
};

}  // namespace host::x11
