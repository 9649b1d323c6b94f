// DesktopCalls: what the viewer screen asks of the desktop program that hosts the
// application and of the root screen that made it: full screen, the remote-keyboard
// capture, the first-image notice and the replace-invitation action. The base class does
// nothing, as in a host program without those exports; the shell provides the real one.
// UI event loop only; the object must outlive every screen state that uses it.
#pragma once

#include <functional>

namespace viewer {

class DesktopCalls {
 public:
  virtual ~DesktopCalls() = default;

  // Remote-keyboard capture on or off; repeated values may be passed on every update.
  virtual void setRemoteKeyboard(bool /*on*/) {}
  // The program can switch full screen; toggleFullscreen() flips it.
  virtual bool canFullscreen() const { return false; }
  virtual bool fullscreen() const { return false; }
  virtual void toggleFullscreen() {}
  // The first image of a connection arrived (the root screen remembers the endpoint).
  virtual void observed() {}
  // The root screen's replace-invitation action, or none for endpoints without one.
  virtual std::function<void()> replaceInvite() const { return {}; }
};

// The shared do-nothing instance.
inline DesktopCalls& noDesktopCalls() {
  static DesktopCalls calls;
  return calls;
}

}  // namespace viewer
