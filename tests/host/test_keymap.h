// The keyboard map of a test's own X server: where a keysym is, a plain F10 key, and the
// whole XKB map as bytes to compare.
#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "host/x11/xkb_header.h"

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

// The core keyboard's whole XKB map (types, symbols, actions, behaviours, explicit parts,
// modifier maps) as the server sends it, without the reply's sequence number; empty when
// the server has no XKB.
inline std::vector<std::uint8_t> keymapOf(xcb_connection_t* c) {
  std::free(xcb_xkb_use_extension_reply(c, xcb_xkb_use_extension(c, 1, 0), nullptr));
  constexpr std::uint16_t kAll = 0xFF;  // every part, whole
  xcb_xkb_get_map_reply_t* map =
      xcb_xkb_get_map_reply(c,
                            xcb_xkb_get_map(c, XCB_XKB_ID_USE_CORE_KBD, kAll, 0, 0, 0, 0, 0, 0, 0,
                                            0, 0, 0, 0, 0, 0, 0, 0, 0),
                            nullptr);
  if (map == nullptr) return {};
  map->sequence = 0;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(map);
  std::vector<std::uint8_t> out(bytes, bytes + 32 + std::size_t{map->length} * 4);
  std::free(map);
  return out;
}

}  // namespace hosttest
