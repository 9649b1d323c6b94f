// A window manager on a test's private X server, and what a test asks of it: openbox started
// on the display (its per-user files in a folder the test gives), ready once it has taken
// the screen; the managed client window of a title; its placement and its _NET_WM_STATE;
// and the requests a user makes through the window manager (maximise, close, activate),
// sent as a pager would send them.
#pragma once

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "shell/x_session.h"

namespace shelltest {

inline xcb_atom_t atom(xcb_connection_t* c, const std::string& name) {
  std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
      xcb_intern_atom_reply(
          c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(name.size()), name.c_str()), nullptr),
      &std::free);
  return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

inline xcb_window_t rootOf(xcb_connection_t* c) {
  return xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
}

// The 32-bit values of a window's property (atoms, windows, cardinals).
inline std::vector<std::uint32_t> values(xcb_connection_t* c, xcb_window_t w, xcb_atom_t name) {
  std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
      xcb_get_property_reply(c, xcb_get_property(c, 0, w, name, XCB_GET_PROPERTY_TYPE_ANY, 0, 4096),
                             nullptr),
      &std::free);
  if (!reply || reply->format != 32) return {};
  const auto* first = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
  return {first, first + xcb_get_property_value_length(reply.get()) / 4};
}

// openbox on `display`, with `env` (HOME and the XDG folders of the test) added to this
// process's environment; stopped when the object goes.
class WindowManager {
 public:
  WindowManager(const std::string& display, const std::vector<std::string>& env)
      : display_(display) {
    pid_ = startProgram("/usr/bin/openbox", {"--sm-disable"}, display, env);
  }
  ~WindowManager() {
    if (pid_ > 0) stopProgram(pid_);
  }
  WindowManager(const WindowManager&) = delete;
  WindowManager& operator=(const WindowManager&) = delete;

  // Whether it manages the screen within `limit` (it has set _NET_SUPPORTING_WM_CHECK).
  bool ready(std::chrono::seconds limit) const {
    if (pid_ <= 0) return false;
    xcb_connection_t* c = xcb_connect(display_.c_str(), nullptr);
    bool up = false;
    const auto until = std::chrono::steady_clock::now() + limit;
    while (xcb_connection_has_error(c) == 0 && !up && std::chrono::steady_clock::now() < until) {
      up = !values(c, rootOf(c), atom(c, "_NET_SUPPORTING_WM_CHECK")).empty();
      if (!up) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    xcb_disconnect(c);
    return up;
  }

 private:
  std::string display_;
  pid_t pid_ = -1;
};

// A managed window as the X server has it now.
struct ManagedWindow {
  xcb_window_t id = XCB_NONE;
  int x = 0, y = 0, width = 0, height = 0;  // its client area on the root window
  bool viewable = false;                    // mapped (not iconic, not hidden)
  bool fullscreen = false;                  // the _NET_WM_STATE it carries
  bool maximized = false;                   // both directions
  bool hidden = false;                      // iconic
  bool operator==(const ManagedWindow&) const = default;
};

// The window manager's client titled `title` (WM_NAME), as it is now.
inline std::optional<ManagedWindow> managedWindow(xcb_connection_t* c, const std::string& title) {
  for (const std::uint32_t id : values(c, rootOf(c), atom(c, "_NET_CLIENT_LIST"))) {
    if (property(c, id, XCB_ATOM_WM_NAME) != title) continue;
    ManagedWindow found;
    found.id = id;
    std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> attributes(
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, id), nullptr), &std::free);
    found.viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)> geometry(
        xcb_get_geometry_reply(c, xcb_get_geometry(c, id), nullptr), &std::free);
    if (geometry) {
      found.width = geometry->width;
      found.height = geometry->height;
    }
    std::unique_ptr<xcb_translate_coordinates_reply_t, decltype(&std::free)> place(
        xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, id, rootOf(c), 0, 0),
                                        nullptr),
        &std::free);
    if (place) {
      found.x = place->dst_x;
      found.y = place->dst_y;
    }
    const std::vector<std::uint32_t> state = values(c, id, atom(c, "_NET_WM_STATE"));
    const auto has = [&](const char* name) {
      return std::find(state.begin(), state.end(), atom(c, name)) != state.end();
    };
    found.fullscreen = has("_NET_WM_STATE_FULLSCREEN");
    found.maximized = has("_NET_WM_STATE_MAXIMIZED_VERT") && has("_NET_WM_STATE_MAXIMIZED_HORZ");
    found.hidden = has("_NET_WM_STATE_HIDDEN");
    return found;
  }
  return std::nullopt;
}

// A client message about `window` to the window manager on the root window.
inline void askWindowManager(xcb_connection_t* c, xcb_window_t window, const char* type,
                             std::array<std::uint32_t, 5> data) {
  xcb_client_message_event_t event{};
  event.response_type = XCB_CLIENT_MESSAGE;
  event.format = 32;
  event.window = window;
  event.type = atom(c, type);
  std::copy(data.begin(), data.end(), event.data.data32);
  xcb_send_event(c, 0, rootOf(c),
                 XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                 reinterpret_cast<const char*>(&event));
  xcb_flush(c);
}

// The user maximises the window (both directions).
inline void maximize(xcb_connection_t* c, xcb_window_t window) {
  askWindowManager(
      c, window, "_NET_WM_STATE",
      {1, atom(c, "_NET_WM_STATE_MAXIMIZED_VERT"), atom(c, "_NET_WM_STATE_MAXIMIZED_HORZ"), 2, 0});
}

// The window manager ends the window's full screen by itself (a binding of its own).
inline void endFullscreen(xcb_connection_t* c, xcb_window_t window) {
  askWindowManager(c, window, "_NET_WM_STATE", {0, atom(c, "_NET_WM_STATE_FULLSCREEN"), 0, 2, 0});
}

// The user closes the window (its close button).
inline void closeWindow(xcb_connection_t* c, xcb_window_t window) {
  askWindowManager(c, window, "_NET_CLOSE_WINDOW", {XCB_CURRENT_TIME, 2, 0, 0, 0});
}

// The user brings the window back (a task bar's button): shown, raised and active.
inline void activate(xcb_connection_t* c, xcb_window_t window) {
  askWindowManager(c, window, "_NET_ACTIVE_WINDOW", {2, XCB_CURRENT_TIME, XCB_NONE, 0, 0});
}

}  // namespace shelltest
