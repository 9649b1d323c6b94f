// The emergency-stop key of a share: Ctrl+Alt+F10, grabbed on the root window of the X
// server so that it reaches us whatever window has the focus, and watched on a thread of
// its own that calls `pressed` the first time it goes down. The grab ends, and the thread
// is joined, when the object is destroyed; `pressed` runs on that thread and may destroy
// the object.
//
// X's default keymap gives Ctrl+Alt+F10 the server's own "switch to console 10" action,
// which the server carries out instead of delivering the key to any client, grab or not.
// While the key is held here that action is lent away (key_action.h): the key arrives as a
// plain press, no console switch happens behind the user's back, and the action comes back
// when the share ends, even when the program is killed.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "host/x11/display.h"
#include "host/x11/key_action.h"

namespace host::x11 {

class StopKey {
 public:
  // Grabs the key; shortcut_taken when another client holds it already, no_display when
  // the server cannot be reached.
  enum class Failure : std::uint8_t { no_display, shortcut_taken, no_key };
  static result::Result<std::unique_ptr<StopKey>, Failure> grab(std::function<void()> pressed,
                                                                const std::string& display = {});
  ~StopKey();
  StopKey(const StopKey&) = delete;
  StopKey& operator=(const StopKey&) = delete;

 private:
  StopKey() = default;
  void watch();

  std::unique_ptr<Display> display_;
  std::function<void()> pressed_;
  xcb_keycode_t keycode_ = 0;
  std::unique_ptr<KeyActionLease> lease_;  // none where the key carries no console switch
  int wake_ = -1;                          // eventfd that ends the watch
  std::thread thread_;
};

}  // namespace host::x11
