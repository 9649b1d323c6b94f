/*
 * Opens a connection, settles on the screen the display name asks for and closes the connection
 * with the object. Atoms come from a local cache before the server is asked, and sync() waits by
 * means of a harmless round trip.
 */
#include "host/x11/display.h"

#include <cstdlib>

namespace host::x11 {

std::string_view code(X11Error e) {
  switch (e) {
    case X11Error::no_display:
      return "no_display";
    case X11Error::no_extension:
      return "no_extension";
    case X11Error::request_failed:
      return "request_failed";
    case X11Error::window_gone:
      return "window_gone";
    case X11Error::outside_screen:
      return "outside_screen";
    case X11Error::unsupported_visual:
      return "unsupported_visual";
  }
  return "request_failed";
}

Result<std::unique_ptr<Display>> Display::open(const std::string& name) {
  int preferred = 0;
  xcb_connection_t* connection = xcb_connect(name.empty() ? nullptr : name.c_str(), &preferred);
  // A failed xcb_connect still returns an object in an error state, which must be disconnected to
  // be freed.
  if (connection == nullptr || xcb_connection_has_error(connection) != 0) {
    if (connection != nullptr) xcb_disconnect(connection);
    return X11Error::no_display;
  }
  xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
  // For ":3.1" preferred is 1, so one step leads to the second screen. A number past the last
  // screen brings rem to 0, and open fails.
  for (int i = 0; i < preferred && screens.rem > 0; ++i) xcb_screen_next(&screens);
  if (screens.rem == 0 || screens.data == nullptr) {
    xcb_disconnect(connection);
    return X11Error::no_display;
  }
  return std::unique_ptr<Display>(new Display(connection, screens.data));
}

Display::~Display() { xcb_disconnect(connection_); }

xcb_atom_t Display::atom(std::string_view name) {
  const std::string key(name);
  if (const auto found = atoms_.find(key); found != atoms_.end()) return found->second;
  // The 0 lets the server create an atom it does not know yet.
  const xcb_intern_atom_cookie_t cookie =
      xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(key.size()), key.data());
  ReplyPtr<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(connection_, cookie, nullptr));
  const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
  // A failure is not cached, so the next call asks again.
  if (atom != XCB_ATOM_NONE) atoms_.emplace(key, atom);
  return atom;
}

void Display::sync() {
  ReplyPtr<xcb_get_input_focus_reply_t> reply(
      xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
}

}  // namespace host::x11
