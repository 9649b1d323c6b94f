#include "app/viewer/remote_key.h"

#include <QKeyEvent>

#include <array>

namespace viewer {
namespace {

// HID keyboard-page usage ID by evdev key code (linux/input-event-codes.h); 0 where the
// key has none. Both the US backslash (0x31) and the non-US hash key (0x32) arrive as
// KEY_BACKSLASH, which maps back to 0x31.
constexpr std::array<std::uint8_t, 195> kUsageByEvdev = [] {
  std::array<std::uint8_t, 195> t{};
  auto set = [&t](int evdev, int usage) {
    t[static_cast<std::size_t>(evdev)] = static_cast<std::uint8_t>(usage);
  };
  // Letters a..z (usages 0x04..0x1D).
  constexpr int letters[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                               49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
  for (int i = 0; i < 26; ++i) set(letters[i], 0x04 + i);
  // Digits 1..9, 0 (usages 0x1E..0x27): evdev 2..11.
  for (int i = 0; i < 10; ++i) set(2 + i, 0x1E + i);
  set(28, 0x28);                                                   // Enter
  set(1, 0x29);                                                    // Escape
  set(14, 0x2A);                                                   // Backspace
  set(15, 0x2B);                                                   // Tab
  set(57, 0x2C);                                                   // Space
  set(12, 0x2D);                                                   // minus
  set(13, 0x2E);                                                   // equal
  set(26, 0x2F);                                                   // left bracket
  set(27, 0x30);                                                   // right bracket
  set(43, 0x31);                                                   // backslash
  set(39, 0x33);                                                   // semicolon
  set(40, 0x34);                                                   // apostrophe
  set(41, 0x35);                                                   // grave accent
  set(51, 0x36);                                                   // comma
  set(52, 0x37);                                                   // full stop
  set(53, 0x38);                                                   // slash
  set(58, 0x39);                                                   // Caps Lock
  for (int i = 0; i < 10; ++i) set(59 + i, 0x3A + i);              // F1..F10
  set(87, 0x44);                                                   // F11
  set(88, 0x45);                                                   // F12
  set(99, 0x46);                                                   // Print Screen
  set(70, 0x47);                                                   // Scroll Lock
  set(119, 0x48);                                                  // Pause
  set(110, 0x49);                                                  // Insert
  set(102, 0x4A);                                                  // Home
  set(104, 0x4B);                                                  // Page Up
  set(111, 0x4C);                                                  // Delete
  set(107, 0x4D);                                                  // End
  set(109, 0x4E);                                                  // Page Down
  set(106, 0x4F);                                                  // right
  set(105, 0x50);                                                  // left
  set(108, 0x51);                                                  // down
  set(103, 0x52);                                                  // up
  set(69, 0x53);                                                   // Num Lock
  set(98, 0x54);                                                   // keypad divide
  set(55, 0x55);                                                   // keypad multiply
  set(74, 0x56);                                                   // keypad minus
  set(78, 0x57);                                                   // keypad plus
  set(96, 0x58);                                                   // keypad Enter
  constexpr int keypad[9] = {79, 80, 81, 75, 76, 77, 71, 72, 73};  // keypad 1..9
  for (int i = 0; i < 9; ++i) set(keypad[i], 0x59 + i);
  set(82, 0x62);                                        // keypad 0
  set(83, 0x63);                                        // keypad decimal point
  set(86, 0x64);                                        // non-US backslash
  set(127, 0x65);                                       // Application (compose)
  set(116, 0x66);                                       // Power
  set(117, 0x67);                                       // keypad equal
  for (int i = 0; i < 12; ++i) set(183 + i, 0x68 + i);  // F13..F24
  set(121, 0x85);                                       // keypad comma
  set(89, 0x87);                                        // International1 (ro)
  set(93, 0x88);                                        // International2 (katakana/hiragana)
  set(124, 0x89);                                       // International3 (yen)
  set(92, 0x8A);                                        // International4 (henkan)
  set(94, 0x8B);                                        // International5 (muhenkan)
  set(95, 0x8C);                                        // International6 (keypad JP comma)
  set(122, 0x90);                                       // LANG1 (hangeul)
  set(123, 0x91);                                       // LANG2 (hanja)
  set(29, 0xE0);                                        // left Control
  set(42, 0xE1);                                        // left Shift
  set(56, 0xE2);                                        // left Alt
  set(125, 0xE3);                                       // left Meta
  set(97, 0xE4);                                        // right Control
  set(54, 0xE5);                                        // right Shift
  set(100, 0xE6);                                       // right Alt
  set(126, 0xE7);                                       // right Meta
  return t;
}();

// X11 and Wayland keycodes are the evdev codes shifted by 8.
constexpr std::uint32_t kKeycodeOffset = 8;

}  // namespace

std::uint32_t hidUsageFromScanCode(std::uint32_t scanCode) {
  if (scanCode < kKeycodeOffset) return 0;
  const std::uint32_t evdev = scanCode - kKeycodeOffset;
  if (evdev >= kUsageByEvdev.size()) return 0;
  const std::uint32_t id = kUsageByEvdev[evdev];
  return id == 0 ? 0 : (kHidKeyboardPage << 16) | id;
}

RemoteKeyEvent remoteKeyEvent(const QKeyEvent& event) {
  RemoteKeyEvent out;
  if (event.type() == QEvent::KeyRelease)
    out.type = RemoteKeyEvent::Type::release;
  else
    out.type = event.isAutoRepeat() ? RemoteKeyEvent::Type::repeat : RemoteKeyEvent::Type::press;
  out.key = event.key();
  out.text = event.text();
  out.usage = hidUsageFromScanCode(event.nativeScanCode());
  const Qt::KeyboardModifiers mods = event.modifiers();
  out.shift = mods.testFlag(Qt::ShiftModifier);
  out.control = mods.testFlag(Qt::ControlModifier);
  out.alt = mods.testFlag(Qt::AltModifier);
  out.meta = mods.testFlag(Qt::MetaModifier);
  return out;
}

}  // namespace viewer
