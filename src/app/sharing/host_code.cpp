#include "app/sharing/host_code.h"

namespace sharing {

std::string_view codeText(HostCode code) {
  switch (code) {
    case HostCode::port_in_use:
      return "port_in_use";
    case HostCode::port_denied:
      return "port_denied";
    case HostCode::invalid_bind:
      return "invalid_bind";
    case HostCode::bind_failed:
      return "bind_failed";
    case HostCode::share_settings:
      return "share_settings";
    case HostCode::shortcut_busy:
      return "shortcut_busy";
    case HostCode::display_changed:
      return "display_changed";
    case HostCode::dpi_unavailable:
      return "dpi_unavailable";
    case HostCode::desktop_unavailable:
      return "desktop_unavailable";
    case HostCode::protected_window:
      return "protected_window";
    case HostCode::window_unresponsive:
      return "window_unresponsive";
    case HostCode::unsupported_window_size:
      return "unsupported_window_size";
    case HostCode::window_changed:
      return "window_changed";
    case HostCode::window_unavailable:
      return "window_unavailable";
    case HostCode::invalid_window:
      return "invalid_window";
    case HostCode::window_not_listed:
      return "window_not_listed";
    case HostCode::capture_failed:
      return "capture_failed";
    case HostCode::audio_unavailable:
      return "audio_unavailable";
    case HostCode::clipboard_unavailable:
      return "clipboard_unavailable";
    case HostCode::not_sharing:
      return "not_sharing";
    case HostCode::host_error:
      return "host_error";
    case HostCode::invalid:
      return "invalid";
    case HostCode::transfer:
      return "transfer";
    case HostCode::other:
      return "";
  }
  return "";
}

HostCode hostCode(std::string_view text) {
  for (int i = 0; i < static_cast<int>(HostCode::other); ++i) {
    const auto code = static_cast<HostCode>(i);
    if (codeText(code) == text) return code;
  }
  return HostCode::other;
}

}  // namespace sharing
