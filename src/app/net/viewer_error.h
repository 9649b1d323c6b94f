// The application's error values for everything that can fail on the way to a sharing PC
// and back: dialling, TLS, the session transport, the input lane, the decoder binding and
// the password login.
//
// A ViewerError is a kind (what failed: a state, the reply's format, the socket, TLS,
// HTTP, the time limit, or something else such as the decoder library) and a code, an
// enum whose protocol text code() gives ("tls_mismatch", "session_closed", ...). Errors
// are compared by kind and code, never by text. They carry no token, password or request
// bytes. Result<T> is a value or a ViewerError; Status is success or a ViewerError.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "decoder/error.h"
#include "result/result.h"

namespace connection {

enum class ErrorKind : std::uint8_t {
  state,    // a state code such as "tls_mismatch", "closed", "unauthorized"
  format,   // the reply's or the frame's format, or the decoder's refusal
  socket,   // connect, read or write failure; may carry the OS error number
  tls,      // handshake, certificate or other TLS failure (no pin mismatch recorded)
  http,     // loopback HTTP failure
  timeout,  // no result within the time limit
  other,    // anything else, e.g. the decoder library failing to load
};

enum class ErrorCode : std::uint8_t {
  // The session itself.
  closed,
  client_unavailable,
  session_changed,
  invalid_endpoint,
  loopback_url_required,
  request_too_large,
  read_only,
  expired_frame,
  input_rejected,
  input_blocked,
  input_busy,
  // Refusals by the sharing PC.
  unauthorized,
  busy,
  unavailable,
  capture_failed,
  window_changed,
  remote_error,
  // Dialling and login.
  tls_mismatch,
  invalid_protocol,
  offline,
  invalid_reply,
  bad_password,
  rate_limited,
  // The reply's format.
  invalid_json,
  input_too_large,
  too_many_fragments,
  unexpected_reply,
  invalid_input,
  invalid_pixel_buffer,
  missing_reference,
  // The decoder library refused the frame: its code is in ViewerError::refusal (none
  // when the library's text was not one of the decoder's codes).
  decoder_refused,
  invalid_utf8,  // the library refused a reply that is not UTF-8
  // Sockets.
  socket_open,
  connect_failed,
  connect_timeout,
  socket_setup,
  session_closed,
  connection_refused,
  socket_timeout,
  socket_error,
  // TLS, HTTP, time.
  tls_failed,
  http_failed,
  http_status,  // the status is in ViewerError::httpStatus
  timeout,
  // The decoder library.
  library_unavailable,  // the loader's message is in ViewerError::detail
  missing_export,       // the export's name is in ViewerError::detail
  invalid_metadata,
};

// The code's protocol text, e.g. "tls_mismatch"; "http_status" and the library codes read
// as their family name (ViewerError::text() adds the status or the detail).
std::string_view code(ErrorCode c);

struct ViewerError {
  ErrorKind kind = ErrorKind::other;
  ErrorCode code = ErrorCode::closed;
  std::optional<int> osError;                     // socket errors only, when the OS reported one
  int httpStatus = 0;                             // http_status only
  decoder::Error refusal = decoder::Error::none;  // decoder_refused only
  std::string detail;                             // library_unavailable and missing_export only

  static ViewerError state(ErrorCode c) { return {ErrorKind::state, c, {}, 0, {}, {}}; }
  static ViewerError format(ErrorCode c) { return {ErrorKind::format, c, {}, 0, {}, {}}; }
  static ViewerError socket(ErrorCode c, std::optional<int> os = {}) {
    return {ErrorKind::socket, c, os, 0, {}, {}};
  }
  static ViewerError tls() { return {ErrorKind::tls, ErrorCode::tls_failed, {}, 0, {}, {}}; }
  static ViewerError http(ErrorCode c, int status = 0) {
    return {ErrorKind::http, c, {}, status, {}, {}};
  }
  static ViewerError timeout() { return {ErrorKind::timeout, ErrorCode::timeout, {}, 0, {}, {}}; }
  // The format error for the decoder library's refusal text (its metadata).
  static ViewerError decoderRefusal(std::string_view text);
  static ViewerError other(ErrorCode c, std::string detail = {}) {
    return {ErrorKind::other, c, {}, 0, {}, std::move(detail)};
  }

  bool is(ErrorKind k, ErrorCode c) const { return kind == k && code == c; }
  bool isState(ErrorCode c) const { return is(ErrorKind::state, c); }

  // The code as text for logs and tests: "http_404", "missing_export_pcm", the loader's
  // message, the decoder's refusal code, else code(code).
  std::string text() const;
};

template <class T>
using Result = result::Result<T, ViewerError>;
using Status = result::Result<void, ViewerError>;

}  // namespace connection
