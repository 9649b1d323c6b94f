// The codes of the host library's failed replies, as the sharing screens tell them apart,
// and the three that this side makes itself (host_error, invalid, transfer). hostCode() is
// the one place a reply's "error" text is read; everything else compares HostCode values.
// A code this side does not know reads as `other`.
#pragma once

#include <cstdint>
#include <string_view>

namespace sharing {

enum class HostCode : std::uint8_t {
  port_in_use,
  port_denied,
  invalid_bind,
  bind_failed,
  share_settings,
  shortcut_busy,
  display_changed,
  dpi_unavailable,
  desktop_unavailable,
  protected_window,
  window_unresponsive,
  unsupported_window_size,
  window_changed,
  window_unavailable,
  invalid_window,
  window_not_listed,
  capture_failed,
  audio_unavailable,
  clipboard_unavailable,
  not_sharing,
  host_error,  // an entry returned nothing, or a failed reply without an "error" text
  invalid,     // a request entry gave no input buffer
  transfer,    // a request entry gave no reply
  other,       // any code not listed here
};

// The value of a reply's "error" text.
HostCode hostCode(std::string_view text);
// The text of `code` ("" for other).
std::string_view codeText(HostCode code);

}  // namespace sharing
