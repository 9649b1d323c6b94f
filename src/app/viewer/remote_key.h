// One keyboard event as the remote input queue reads it: the logical key, the text it
// types, the physical key as a USB HID usage, and the modifiers held. Made from a Qt key
// event; on Linux the physical key comes from the native scan code (an X11/evdev keycode,
// that is the evdev code + 8), mapped to the HID keyboard page by a table of our own.
#pragma once

#include <cstdint>

#include <QString>

class QKeyEvent;

namespace viewer {

struct RemoteKeyEvent {
  enum class Type { press, repeat, release };

  Type type = Type::press;
  int key = 0;              // logical key, a Qt::Key value
  QString text;             // characters the key types, empty for none
  std::uint32_t usage = 0;  // USB HID usage, page << 16 | id (0x70004 is A); 0 unknown
  bool shift = false;
  bool control = false;
  bool alt = false;
  bool meta = false;
};

// USB HID page of keyboard usages.
inline constexpr std::uint32_t kHidKeyboardPage = 0x07;

// The HID usage (page << 16 | id) of the key with X11/evdev keycode `scanCode`, or 0 for a
// key that has no keyboard-page usage.
std::uint32_t hidUsageFromScanCode(std::uint32_t scanCode);

// The queue's view of a Qt key press or release.
RemoteKeyEvent remoteKeyEvent(const QKeyEvent& event);

}  // namespace viewer
