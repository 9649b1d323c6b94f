/*
 * Sends pointer, button and key events through XTEST, so that the server treats them like a
 * device's. movePointer, button and key all end in fake(), which waits for the server's verdict.
 * type() finds the key of a keysym in the keyboard mapping and presses it, with Shift if needed; a
 * keysym without a key is lent an unused one for a single press.
 */
#include "host/x11/input.h"

#include <xcb/xtest.h>

#include <algorithm>
#include <vector>

namespace host::x11 {

Result<std::unique_ptr<Input>> Input::make(Display& display) {
  const xcb_query_extension_reply_t* xtest =
      xcb_get_extension_data(display.connection(), &xcb_test_id);
  if (xtest == nullptr || !xtest->present) return X11Error::no_extension;
  return std::unique_ptr<Input>(new Input(display));
}

Status Input::fake(std::uint8_t type, std::uint8_t detail, std::int16_t x, std::int16_t y) {
  xcb_connection_t* c = display_.connection();
  ReplyPtr<xcb_generic_error_t> error(
      xcb_request_check(c, xcb_test_fake_input_checked(c, type, detail, XCB_CURRENT_TIME,
                                                       display_.root(), x, y, XCB_NONE)));
  if (error) return X11Error::request_failed;
  return {};
}

Status Input::movePointer(std::int32_t x, std::int32_t y) {
  // Checked before the casts to 16 bits, where 65546 would become 10.
  if (x < 0 || y < 0 || x >= display_.width() || y >= display_.height()) {
    return X11Error::outside_screen;
  }
  return fake(XCB_MOTION_NOTIFY, 0, static_cast<std::int16_t>(x), static_cast<std::int16_t>(y));
}

Status Input::button(std::uint8_t button, bool down) {
  return fake(down ? XCB_BUTTON_PRESS : XCB_BUTTON_RELEASE, button);
}

Status Input::key(xcb_keycode_t keycode, bool down) {
  return fake(down ? XCB_KEY_PRESS : XCB_KEY_RELEASE, keycode);
}

namespace {

constexpr xcb_keysym_t kShiftL = 0xFFE1;

// syms points into reply, so the two must live together; it stays null when the request failed.
// The symbols of keycode first + k start at syms[k * per].
struct KeyMap {
  ReplyPtr<xcb_get_keyboard_mapping_reply_t> reply;
  xcb_keycode_t first = 0;
  int count = 0;
  int per = 0;
  const xcb_keysym_t* syms = nullptr;
};

KeyMap keyMap(xcb_connection_t* c) {
  const xcb_setup_t* setup = xcb_get_setup(c);
  KeyMap map;
  map.first = setup->min_keycode;
  // Both ends count: keycodes 8 to 255 make 248.
  map.count = setup->max_keycode - setup->min_keycode + 1;
  map.reply.reset(xcb_get_keyboard_mapping_reply(
      c, xcb_get_keyboard_mapping(c, map.first, static_cast<std::uint8_t>(map.count)), nullptr));
  if (map.reply) {
    map.per = map.reply->keysyms_per_keycode;
    map.syms = xcb_get_keyboard_mapping_keysyms(map.reply.get());
  }
  return map;
}

}  // namespace

std::optional<Input::KeyPlace> Input::keyFor(xcb_keysym_t keysym) {
  const KeyMap map = keyMap(display_.connection());
  if (map.syms == nullptr) return std::nullopt;
  // Column 0 is the key alone, column 1 the key with Shift; later columns need other modifiers and
  // are not searched. Going column by column prefers a key that needs no Shift.
  for (int column = 0; column < std::min(map.per, 2); ++column) {
    for (int k = 0; k < map.count; ++k) {
      if (map.syms[k * map.per + column] == keysym) {
        return KeyPlace{static_cast<xcb_keycode_t>(map.first + k), column == 1};
      }
    }
  }
  return std::nullopt;
}

Status Input::type(xcb_keysym_t keysym) {
  if (const std::optional<KeyPlace> place = keyFor(keysym)) {
    const std::optional<KeyPlace> shift = place->shifted ? keyFor(kShiftL) : std::nullopt;
    // Fails before any event is sent, as the key without Shift would type another symbol.
    if (place->shifted && !shift) return X11Error::request_failed;
    if (shift) {
      if (Status s = key(shift->keycode, true); !s) return s;
    }
    // Both results are kept until Shift is up again: returning on a failed press would leave it
    // held down.
    Status pressed = key(place->keycode, true);
    Status released = key(place->keycode, false);
    if (shift) {
      if (Status s = key(shift->keycode, false); !s) return s;
    }
    return pressed ? released : pressed;
  }
  // Lend a key without symbols to the keysym for one press.
  xcb_connection_t* c = display_.connection();
  const KeyMap map = keyMap(c);
  if (map.syms == nullptr || map.per < 1) return X11Error::request_failed;
  std::optional<xcb_keycode_t> spare;
  // Only a key with no symbol in any column will do, so no working key changes its meaning.
  for (int k = map.count - 1; k >= 0 && !spare; --k) {
    bool empty = true;
    for (int column = 0; column < map.per; ++column) {
      empty = empty && map.syms[k * map.per + column] == XCB_NO_SYMBOL;
    }
    if (empty) spare = static_cast<xcb_keycode_t>(map.first + k);
  }
  if (!spare) return X11Error::request_failed;
  // The keysym fills each column, so it comes out whichever one the held modifiers select.
  std::vector<xcb_keysym_t> lent(static_cast<std::size_t>(map.per), keysym);
  xcb_change_keyboard_mapping(c, 1, *spare, static_cast<std::uint8_t>(map.per), lent.data());
  // The new mapping must be in force before the key goes down.
  display_.sync();
  Status pressed = key(*spare, true);
  Status released = key(*spare, false);
  display_.sync();
  // Emptied again even after a failed press, so the key can be lent the next time.
  std::fill(lent.begin(), lent.end(), xcb_keysym_t{XCB_NO_SYMBOL});
  xcb_change_keyboard_mapping(c, 1, *spare, static_cast<std::uint8_t>(map.per), lent.data());
  display_.sync();
  return pressed ? released : pressed;
}

}  // namespace host::x11
