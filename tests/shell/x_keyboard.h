// Keys typed on a test's private X server through XTEST: the key code that carries a key
// symbol in the server's keyboard mapping, and one press and release of it. They reach the
// window that has the keyboard focus, as a user's typing does.
#pragma once

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>

namespace shelltest {

// Key symbols the tests type (X11 keysymdef).
inline constexpr std::uint32_t kKeyF2 = 0xFFBF;
inline constexpr std::uint32_t kKeyF11 = 0xFFC8;
inline constexpr std::uint32_t kKeyA = 0x61;

// The first key code whose unshifted symbol is `keysym`; none when no key carries it.
inline std::optional<xcb_keycode_t> keycodeFor(xcb_connection_t* c, std::uint32_t keysym) {
  const xcb_setup_t* setup = xcb_get_setup(c);
  const int count = setup->max_keycode - setup->min_keycode + 1;
  std::unique_ptr<xcb_get_keyboard_mapping_reply_t, decltype(&std::free)> mapping(
      xcb_get_keyboard_mapping_reply(
          c, xcb_get_keyboard_mapping(c, setup->min_keycode, static_cast<std::uint8_t>(count)),
          nullptr),
      &std::free);
  if (!mapping) return std::nullopt;
  const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(mapping.get());
  for (int i = 0; i < count; ++i) {
    if (syms[i * mapping->keysyms_per_keycode] == keysym)
      return static_cast<xcb_keycode_t>(setup->min_keycode + i);
  }
  return std::nullopt;
}

// One press and release of the key that carries `keysym`; false when no key carries it.
inline bool typeKey(xcb_connection_t* c, std::uint32_t keysym) {
  const std::optional<xcb_keycode_t> code = keycodeFor(c, keysym);
  if (!code) return false;
  xcb_test_fake_input(c, XCB_KEY_PRESS, *code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
  xcb_test_fake_input(c, XCB_KEY_RELEASE, *code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
  xcb_flush(c);
  return true;
}

}  // namespace shelltest
