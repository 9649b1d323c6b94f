// One connection to an X server and what every other part asks of it: the root window,
// the screen's size and pixel format, and interned atoms.
//
// A Display owns its xcb connection and closes it when destroyed. It is used by one
// thread at a time (xcb itself is thread-safe, but the atom cache here is not).
#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "host/x11/x11_error.h"

namespace host::x11 {

class Display {
 public:
  // Connects to `name` (":3"), or to $DISPLAY when empty. Fails with no_display.
  static Result<std::unique_ptr<Display>> open(const std::string& name = {});
  ~Display();
  Display(const Display&) = delete;
  Display& operator=(const Display&) = delete;

  xcb_connection_t* connection() const { return connection_; }
  xcb_window_t root() const { return screen_->root; }
  std::uint16_t width() const { return screen_->width_in_pixels; }
  std::uint16_t height() const { return screen_->height_in_pixels; }
  std::uint8_t depth() const { return screen_->root_depth; }

  // The atom of `name`, interned on first use; XCB_ATOM_NONE when the server fails.
  xcb_atom_t atom(std::string_view name);

  // Waits until the server has handled every request sent so far.
  void sync();

 private:
  Display(xcb_connection_t* connection, xcb_screen_t* screen)
      : connection_(connection), screen_(screen) {}

  xcb_connection_t* connection_;
  xcb_screen_t* screen_;
  std::unordered_map<std::string, xcb_atom_t> atoms_;
};

// A reply of xcb, freed with free() when it goes out of scope.
template <class T>
struct ReplyDeleter {
  void operator()(T* reply) const { std::free(reply); }
};
template <class T>
using ReplyPtr = std::unique_ptr<T, ReplyDeleter<T>>;

}  // namespace host::x11
