// Replays the viewer's input entries on this PC: pointer entries at their place inside the
// shared area, key names, text, physical keys (USB HID usages) and shortcuts, through an
// InputSink (the X server's XTEST in production, a recorder in tests).
//
// replay() checks what an entry may do before doing any of it: the share must grant
// control, every position must lie inside the shared area (and, for a one-window share,
// reach that window), and the entry must be one of the kinds below with values in range.
// A refused entry does nothing at all.
#pragma once

#include <cstdint>
#include <string_view>

#include <nlohmann/json.hpp>

#include "result/result.h"

namespace host {

// Where the entries go: the shared area's origin and size on the screen.
struct ShareArea {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

enum class Button : std::uint8_t { left = 1, middle = 2, right = 3, wheelUp = 4, wheelDown = 5 };

// The X keysyms this module sends by name.
namespace keysym {
inline constexpr std::uint32_t kReturn = 0xFF0D;
inline constexpr std::uint32_t kBackSpace = 0xFF08;
inline constexpr std::uint32_t kDelete = 0xFFFF;
inline constexpr std::uint32_t kTab = 0xFF09;
inline constexpr std::uint32_t kLeft = 0xFF51;
inline constexpr std::uint32_t kUp = 0xFF52;
inline constexpr std::uint32_t kRight = 0xFF53;
inline constexpr std::uint32_t kDown = 0xFF54;
inline constexpr std::uint32_t kEscape = 0xFF1B;
inline constexpr std::uint32_t kSpace = 0x20;
inline constexpr std::uint32_t kControlL = 0xFFE3;
inline constexpr std::uint32_t kShiftL = 0xFFE1;
}  // namespace keysym

class InputSink {
 public:
  virtual ~InputSink() = default;
  // Screen coordinates.
  virtual bool movePointer(std::int32_t x, std::int32_t y) = 0;
  virtual bool button(Button button, bool down) = 0;
  // One press and release of the key that produces `keysym` (typing it even when no key
  // of the layout has it), or a press or release alone for modifiers.
  virtual bool keysym(std::uint32_t keysym, bool down) = 0;
  // A key by its position: the Linux input event code (KEY_A is 30).
  virtual bool physicalKey(std::uint16_t code, bool down) = 0;
};

// Where input of a one-window share may go: only into that window, as it is now.
class InputScope {
 public:
  virtual ~InputScope() = default;
  // Whether the window is still where the frame that showed `area` had it.
  virtual bool current(const ShareArea& area) = 0;
  // Whether a pointer at the screen point (x, y) would reach the window itself.
  virtual bool pointerReaches(std::int32_t x, std::int32_t y) = 0;
  // Whether key presses go to the window now.
  virtual bool keyboardReaches() = 0;
};

enum class InputRefusal : std::uint8_t {
  read_only,      // the share does not grant control
  outside,        // a position outside the shared area
  invalid_entry,  // not an input entry this PC replays
  failed,         // the sink could not carry it out
  elsewhere,      // it would reach another window than the shared one
  moved,          // made for a frame of the window where it no longer is
};

std::string_view code(InputRefusal r);

using ReplayStatus = result::Result<void, InputRefusal>;

// With `scope` (a one-window share), an entry is refused unless the window is where the
// frame showed it, every position reaches the window itself and, for keys and text, the
// window has the keyboard focus.
ReplayStatus replay(const nlohmann::json& entry, const ShareArea& area, bool control,
                    InputSink& sink, InputScope* scope = nullptr);

// The Linux input event code of a USB HID keyboard-page usage the viewer sends as a
// physical key; 0 for any other usage.
std::uint16_t linuxKeyCode(std::uint32_t hidUsage);

// Wheel clicks for a scroll of `dy` (positive: down): one per 120, at least one.
int wheelClicks(std::int64_t dy);

}  // namespace host
