// The calls into the desktop program that hosts the application, and the process-wide
// values the root screen and the viewer screen share.
//
// The program's exports (C symbols of the running executable: orvix_fullscreen(int32),
// orvix_remote_keyboard(int32), orvix_on_close(void (*)(void))) are looked up with dlsym
// on the main program at every use; nothing is cached, and a missing export makes its
// operation do nothing, so the application also runs in a host program without them.
//
// The values: the full-screen flag (false at start; changes are announced by
// ProgramFlags::fullscreenChanged), the last remote-keyboard value handed to the program,
// and the two hooks a mounted root screen fills: the first-image hook and the
// replace-invitation callback. UI event loop only (the exports themselves may be called
// from any thread; they only post to the program's main window).
#pragma once

#include <functional>
#include <optional>

#include <QObject>

#include "app/viewer/desktop_calls.h"

namespace home {

// Names of the desktop program's exports.
inline constexpr const char* kFullscreenExport = "orvix_fullscreen";
inline constexpr const char* kRemoteKeyboardExport = "orvix_remote_keyboard";
inline constexpr const char* kOnCloseExport = "orvix_on_close";

using CloseCallback = void (*)();

// The observable part of the process-wide values.
class ProgramFlags : public QObject {
  Q_OBJECT

 public:
  static ProgramFlags& instance();
  bool fullscreen() const { return fullscreen_; }
  std::optional<bool> lastRemoteKeyboard() const { return lastRemoteKeyboard_; }

 signals:
  void fullscreenChanged(bool on);

 private:
  friend void toggleFullscreen();
  friend void setRemoteKeyboard(bool on);
  friend void resetShellForTests();
  bool fullscreen_ = false;
  std::optional<bool> lastRemoteKeyboard_;
};

// True when the running executable exports the symbol `name`.
bool hasExport(const char* name);

// The program can switch full screen (orvix_fullscreen is exported).
bool canFullscreen();
bool fullscreen();
// Without the export nothing happens; else the program is asked to enter (1) or leave (0)
// full screen and the flag flips.
void toggleFullscreen();
// Hands `on` to the program when it differs from the last value handed over and the
// export exists; repeated values reach the program once.
void setRemoteKeyboard(bool on);
// Hands `callback` (or null to remove it) to orvix_on_close; false when not exported.
bool notifyOnClose(CloseCallback callback);

// The hooks a mounted root screen fills (empty functions clear them).
void setObservedHook(std::function<void()> hook);
void setReplaceCallback(std::function<void()> callback);
// Runs the first-image hook when one is set.
void observed();
// The replace-invitation callback while a direct TLS or relay endpoint is viewed; none
// for every other endpoint.
std::function<void()> replaceInvite();

// Back to the start values (tests).
void resetShellForTests();

// The viewer screen's calls into the desktop program, over the functions above.
class ShellDesktopCalls : public viewer::DesktopCalls {
 public:
  void setRemoteKeyboard(bool on) override { home::setRemoteKeyboard(on); }
  bool canFullscreen() const override { return home::canFullscreen(); }
  bool fullscreen() const override { return home::fullscreen(); }
  void toggleFullscreen() override { home::toggleFullscreen(); }
  void observed() override { home::observed(); }
  std::function<void()> replaceInvite() const override { return home::replaceInvite(); }
};

// The process's one instance.
ShellDesktopCalls& shellDesktopCalls();

}  // namespace home
