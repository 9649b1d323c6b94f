#include "host/x11/input.h"

#include <xcb/xtest.h>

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

std::optional<xcb_keycode_t> Input::keycodeFor(xcb_keysym_t keysym) {
  xcb_connection_t* c = display_.connection();
  const xcb_setup_t* setup = xcb_get_setup(c);
  const xcb_keycode_t first = setup->min_keycode;
  const auto count = static_cast<std::uint8_t>(setup->max_keycode - first + 1);
  ReplyPtr<xcb_get_keyboard_mapping_reply_t> map(
      xcb_get_keyboard_mapping_reply(c, xcb_get_keyboard_mapping(c, first, count), nullptr));
  if (!map) return std::nullopt;
  const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(map.get());
  const int per = map->keysyms_per_keycode;
  for (int column = 0; column < std::min(per, 2); ++column) {
    for (int k = 0; k < count; ++k) {
      if (syms[k * per + column] == keysym) return static_cast<xcb_keycode_t>(first + k);
    }
  }
  return std::nullopt;
}

}  // namespace host::x11
