#include "host/x11/stop_key.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdlib>

#include "host/x11/input.h"

namespace host::x11 {

namespace {

constexpr xcb_keysym_t kF10 = 0xFFC7;
constexpr std::uint16_t kControlAlt = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1;
// The grab is made again with Num Lock (Mod2) and Caps Lock, which would hide it otherwise.
constexpr std::uint16_t kLocks[] = {0, XCB_MOD_MASK_2, XCB_MOD_MASK_LOCK,
                                    XCB_MOD_MASK_2 | XCB_MOD_MASK_LOCK};

}  // namespace

result::Result<std::unique_ptr<StopKey>, StopKey::Failure> StopKey::grab(
    std::function<void()> pressed, const std::string& display) {
  auto opened = Display::open(display);
  if (!opened) return Failure::no_display;
  std::unique_ptr<StopKey> key(new StopKey);
  key->display_ = std::move(opened.value());
  key->pressed_ = std::move(pressed);
  auto input = Input::make(*key->display_);
  std::optional<Input::KeyPlace> f10;
  if (input) f10 = input.value()->keyFor(kF10);
  if (!f10) return Failure::no_key;
  key->keycode_ = f10->keycode;
  xcb_connection_t* c = key->display_->connection();
  for (const std::uint16_t locks : kLocks) {
    ReplyPtr<xcb_generic_error_t> error(xcb_request_check(
        c, xcb_grab_key_checked(c, 1, key->display_->root(), kControlAlt | locks, key->keycode_,
                                XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC)));
    if (error) return Failure::shortcut_taken;  // the destructor releases what was grabbed
  }
  // Only once the key is ours: where another client holds it, the keymap stays untouched.
  key->lease_ = KeyActionLease::take(display, key->keycode_);
  key->wake_ = eventfd(0, EFD_CLOEXEC);
  if (key->wake_ < 0) return Failure::no_display;
  StopKey* self = key.get();
  key->thread_ = std::thread([self] { self->watch(); });
  return key;
}

StopKey::~StopKey() {
  if (wake_ >= 0) {
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = write(wake_, &one, sizeof one);
  }
  // The callback may end the share and with it this key, on the watch thread itself.
  if (thread_.joinable()) {
    if (thread_.get_id() == std::this_thread::get_id()) {
      thread_.detach();
    } else {
      thread_.join();
    }
  }
  if (wake_ >= 0) close(wake_);
  if (display_ && keycode_ != 0) {
    for (const std::uint16_t locks : kLocks) {
      xcb_ungrab_key(display_->connection(), keycode_, display_->root(), kControlAlt | locks);
    }
    display_->sync();
  }
}

void StopKey::watch() {
  xcb_connection_t* c = display_->connection();
  for (;;) {
    while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
      const bool press = (event->response_type & 0x7F) == XCB_KEY_PRESS;
      std::free(event);
      if (press) {
        // The key fires once; the callback may destroy this object, so nothing of it is
        // touched afterwards.
        const std::function<void()> callback = pressed_;
        if (callback) callback();
        return;
      }
    }
    if (xcb_connection_has_error(c) != 0) return;
    pollfd fds[2] = {{xcb_get_file_descriptor(c), POLLIN, 0}, {wake_, POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) continue;
    if ((fds[1].revents & POLLIN) != 0) return;
  }
}

}  // namespace host::x11
