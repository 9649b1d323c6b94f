#include "app/net/viewer_error.h"

namespace connection {

std::string_view code(ErrorCode c) {
  switch (c) {
    case ErrorCode::closed:
      return "closed";
    case ErrorCode::client_unavailable:
      return "client_unavailable";
    case ErrorCode::session_changed:
      return "session_changed";
    case ErrorCode::invalid_endpoint:
      return "invalid_endpoint";
    case ErrorCode::loopback_url_required:
      return "set_ORVIX_SOCKET_or_loopback_ORVIX_URL";
    case ErrorCode::request_too_large:
      return "request_too_large";
    case ErrorCode::read_only:
      return "read_only";
    case ErrorCode::expired_frame:
      return "expired_frame";
    case ErrorCode::input_rejected:
      return "input_rejected";
    case ErrorCode::input_blocked:
      return "input_blocked";
    case ErrorCode::input_busy:
      return "input_busy";
    case ErrorCode::unauthorized:
      return "unauthorized";
    case ErrorCode::busy:
      return "busy";
    case ErrorCode::unavailable:
      return "unavailable";
    case ErrorCode::capture_failed:
      return "capture_failed";
    case ErrorCode::window_changed:
      return "window_changed";
    case ErrorCode::remote_error:
      return "remote_error";
    case ErrorCode::tls_mismatch:
      return "tls_mismatch";
    case ErrorCode::invalid_protocol:
      return "invalid_protocol";
    case ErrorCode::offline:
      return "offline";
    case ErrorCode::invalid_reply:
      return "invalid_reply";
    case ErrorCode::bad_password:
      return "bad_password";
    case ErrorCode::rate_limited:
      return "rate_limited";
    case ErrorCode::invalid_json:
      return "invalid_json";
    case ErrorCode::input_too_large:
      return "input_too_large";
    case ErrorCode::too_many_fragments:
      return "too_many_fragments";
    case ErrorCode::unexpected_reply:
      return "unexpected_reply";
    case ErrorCode::invalid_input:
      return "invalid_input";
    case ErrorCode::invalid_pixel_buffer:
      return "invalid_pixel_buffer";
    case ErrorCode::missing_reference:
      return "missing_reference";
    case ErrorCode::decoder_refused:
      return "decoder_refused";
    case ErrorCode::invalid_utf8:
      return "invalid_utf8";
    case ErrorCode::socket_open:
      return "socket";
    case ErrorCode::connect_failed:
      return "connect";
    case ErrorCode::connect_timeout:
      return "connect_timeout";
    case ErrorCode::socket_setup:
      return "socket_setup";
    case ErrorCode::session_closed:
      return "session_closed";
    case ErrorCode::connection_refused:
      return "connection_refused";
    case ErrorCode::socket_timeout:
      return "socket_timeout";
    case ErrorCode::socket_error:
      return "socket_error";
    case ErrorCode::tls_failed:
      return "tls_failed";
    case ErrorCode::http_failed:
      return "http_failed";
    case ErrorCode::http_status:
      return "http_status";
    case ErrorCode::timeout:
      return "timeout";
    case ErrorCode::library_unavailable:
      return "library_unavailable";
    case ErrorCode::missing_export:
      return "missing_export";
    case ErrorCode::invalid_metadata:
      return "invalid_metadata";
  }
  return "closed";
}

ViewerError ViewerError::decoderRefusal(std::string_view text) {
  ViewerError error = format(ErrorCode::decoder_refused);
  if (text == connection::code(ErrorCode::invalid_utf8)) return format(ErrorCode::invalid_utf8);
  // The refusal codes are the decoder's own, from its first to its last.
  for (auto e = static_cast<int>(decoder::Error::input_too_large);
       e <= static_cast<int>(decoder::Error::invalid_control_delta); ++e) {
    if (decoder::code(static_cast<decoder::Error>(e)) == text) {
      error.refusal = static_cast<decoder::Error>(e);
    }
  }
  return error;
}

std::string ViewerError::text() const {
  // Four codes carry more than their code text; every other code reads as itself.
  if (code == ErrorCode::http_status) return "http_" + std::to_string(httpStatus);
  if (code == ErrorCode::missing_export) return "missing_export_" + detail;
  if (code == ErrorCode::library_unavailable && !detail.empty()) return detail;
  if (code == ErrorCode::decoder_refused && refusal != decoder::Error::none) {
    return std::string(decoder::code(refusal));
  }
  return std::string(connection::code(code));
}

}  // namespace connection
