// The main window's two switchable modes as plain state: full screen (remembering whether
// the window was maximised, so leaving brings it back maximised) and the remote keyboard
// (the view's input method off while on, restored to what it was when switched off).
// Repeating a switch's current value does nothing.
#pragma once

#include <cstdint>
#include <optional>

namespace shell {

class FullscreenSwitch {
 public:
  enum class Step : std::uint8_t { none, enter, leave_normal, leave_maximized };

  // What to do for a request `on` while the window is (or is not) maximised now.
  Step request(bool on, bool maximizedNow);
  bool on() const { return on_; }

 private:
  bool on_ = false;
  bool wasMaximized_ = false;
};

class RemoteKeyboardSwitch {
 public:
  // The view's input-method setting to apply for a request `on`, given its setting now;
  // none when nothing changes.
  std::optional<bool> request(bool on, bool inputMethodNow);
  bool on() const { return on_; }

 private:
  bool on_ = false;
  bool savedInputMethod_ = true;
};

}  // namespace shell
