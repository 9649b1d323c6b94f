/*
 * Each switch saves the window's or view's earlier setting when it turns on and gives it back when
 * it turns off.
 */
#include "shell/window_modes.h"

namespace shell {

FullscreenSwitch::Step FullscreenSwitch::request(bool on, bool maximizedNow) {
  if (on == on_) return Step::none;
  on_ = on;
  if (on) {
    wasMaximized_ = maximizedNow;
    return Step::enter;
  }
  // The state on entry decides: after request(true, true), request(false, false) still gives
  // leave_maximized.
  return wasMaximized_ ? Step::leave_maximized : Step::leave_normal;
}

std::optional<bool> RemoteKeyboardSwitch::request(bool on, bool inputMethodNow) {
  if (on == on_) return std::nullopt;
  on_ = on;
  if (on) {
    savedInputMethod_ = inputMethodNow;
    return false;
  }
  return savedInputMethod_;
}

}  // namespace shell
