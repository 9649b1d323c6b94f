// Why a host entry refused: the one set of codes that the library's text entries put in a
// failed reply's "error", each one chosen for what the user can do about it. The sharing
// screens know every one of them and give each its own message; host_error alone stands
// for a fault of the library itself (no random bytes, an argument outside an entry's
// values) and gets the general one. code() is the only place the texts are written.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace host {

enum class ShareError : std::uint8_t {
  port_in_use,            // the LAN port is taken
  port_denied,            // the system refuses to listen on the LAN port
  invalid_bind,           // the LAN address is not one of this PC's, or not one it may offer
  bind_failed,            // a listener cannot start for another reason
  share_settings,         // the share settings or the kept certificate cannot be read or made
  shortcut_busy,          // another program holds the emergency-stop key
  display_changed,        // the chosen monitor is gone
  desktop_unavailable,    // the X server cannot be reached, or takes no synthetic input
  window_unavailable,     // the chosen window is gone
  capture_failed,         // the screen's pictures cannot be read
  audio_unavailable,      // no sound server runs, or it has nothing to record from
  clipboard_unavailable,  // the X clipboard cannot be reached
  not_sharing,            // no share runs
  host_error,             // the library itself failed; keep last (kShareErrors)
};

constexpr std::string_view code(ShareError e) {
  switch (e) {
    case ShareError::port_in_use:
      return "port_in_use";
    case ShareError::port_denied:
      return "port_denied";
    case ShareError::invalid_bind:
      return "invalid_bind";
    case ShareError::bind_failed:
      return "bind_failed";
    case ShareError::share_settings:
      return "share_settings";
    case ShareError::shortcut_busy:
      return "shortcut_busy";
    case ShareError::display_changed:
      return "display_changed";
    case ShareError::desktop_unavailable:
      return "desktop_unavailable";
    case ShareError::window_unavailable:
      return "window_unavailable";
    case ShareError::capture_failed:
      return "capture_failed";
    case ShareError::audio_unavailable:
      return "audio_unavailable";
    case ShareError::clipboard_unavailable:
      return "clipboard_unavailable";
    case ShareError::not_sharing:
      return "not_sharing";
    case ShareError::host_error:
      return "host_error";
  }
  return "host_error";
}

// Every value, for walking them all.
inline constexpr auto kShareErrors = [] {
  std::array<ShareError, static_cast<std::size_t>(ShareError::host_error) + 1> all{};
  for (std::size_t i = 0; i < all.size(); ++i) all[i] = static_cast<ShareError>(i);
  return all;
}();

}  // namespace host
