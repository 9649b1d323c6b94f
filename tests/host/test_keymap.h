// The keyboard map of a test's own X server: where a keysym is, and a plain F10 key.
#pragma once

#include <xcb/xcb.h>

#include <cstdlib>
#include <vector>

namespace hosttest {

// The key code of a keysym in the server's keyboard map (0 when none).
inline xcb_keycode_t keycodeOf(xcb_connection_t* c, xcb_keysym_t sym) {
  const xcb_setup_t* setup = xcb_get_setup(c);
  const auto count = static_cast<std::uint8_t>(setup->max_keycode - setup->min_keycode + 1);
  xcb_get_keyboard_mapping_reply_t* map = xcb_get_keyboard_mapping_reply(
      c, xcb_get_keyboard_mapping(c, setup->min_keycode, count), nullptr);
  xcb_keycode_t found = 0;
  const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(map);
  for (int k = 0; k < count && found == 0; ++k) {
    if (syms[k * map->keysyms_per_keycode] == sym) {
      found = static_cast<xcb_keycode_t>(setup->min_keycode + k);
    }
  }
  std::free(map);
  return found;
}

// The default keymap turns Ctrl+Alt+F10 into the server's own "switch to console 10",
// which no client ever sees; the test's server gets a plain F10 key instead.
inline void plainF10(xcb_connection_t* c, xcb_keycode_t f10) {
  const xcb_setup_t* setup = xcb_get_setup(c);
  xcb_get_keyboard_mapping_reply_t* map = xcb_get_keyboard_mapping_reply(
      c, xcb_get_keyboard_mapping(c, setup->min_keycode, 1), nullptr);
  std::vector<xcb_keysym_t> syms(map->keysyms_per_keycode, XCB_NO_SYMBOL);
  syms[0] = 0xFFC7;
  xcb_change_keyboard_mapping(c, 1, f10, map->keysyms_per_keycode, syms.data());
  std::free(map);
  std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

}  // namespace hosttest
