// Lends one key of the X server's keyboard map to a client for as long as an object lives:
// the key's console-switch actions (the default keymap's Ctrl+Alt+F1..F12) are replaced by
// no action, so the server delivers the key as a plain key press that a passive grab can
// catch, and the key's own actions are put back when the object is destroyed.
//
// The map belongs to the whole X server and outlives this process, so putting it back
// must not depend on this process ending well. A guardian process, forked when the lease
// begins, holds a connection of its own to the server and the request that restores the
// key, already encoded; it waits on a pipe whose only writer is this process, and when the
// pipe closes (the lease ended, or the process was killed) it sends that request, waits
// until the server has handled it, and exits. The guardian runs nothing but system calls.
//
// Only the key's actions change; its symbols, type and every other key stay as they are.
#pragma once

#include <sys/types.h>
#include <xcb/xcb.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace host::x11 {

class KeyActionLease {
 public:
  // Takes the console-switch actions off `keycode` on `display` (":3", or $DISPLAY when
  // empty). None when the key has no such action (nothing to lend), or when the server
  // has no XKB or the guardian cannot be started (the key is then left as it is).
  static std::unique_ptr<KeyActionLease> take(const std::string& display, xcb_keycode_t keycode);
  // Puts the key's actions back (through the guardian) and waits for it.
  ~KeyActionLease();
  KeyActionLease(const KeyActionLease&) = delete;
  KeyActionLease& operator=(const KeyActionLease&) = delete;

 private:
  KeyActionLease() = default;

  xcb_connection_t* connection_ = nullptr;  // the guardian's connection, shared with it
  std::vector<std::uint8_t> restore_;       // the request that puts the actions back
  int pipe_ = -1;                           // the guardian's pipe, our end
  pid_t guardian_ = -1;
};

}  // namespace host::x11
