// I/O-style failures (a kind and a message) and the result type that carries a value or
// such a failure. Used by the byte streams, the TLS client and the agent library.
#pragma once

#include <string>
#include <utility>
#include <variant>

#include "result/result.h"

namespace net {

enum class ErrorKind {
  other,
  invalid_data,
  invalid_input,
  timed_out,
  unexpected_eof,
  connection_refused,
  connection_reset,
  broken_pipe,
  not_connected,
  would_block,
  interrupted,
};

// A failure: what kind of thing went wrong and a message for people. Messages never carry
// secrets (tokens, invitation lines).
struct IoError {
  ErrorKind kind = ErrorKind::other;
  std::string message;

  static IoError other(std::string m) { return {ErrorKind::other, std::move(m)}; }
  // The form tools print after "Error: ": the message and, in brackets, the kind.
  std::string diagnostic() const { return message + " (" + kind_name(kind) + ")"; }

  static const char* kind_name(ErrorKind k) {
    switch (k) {
      case ErrorKind::other:
        return "other";
      case ErrorKind::invalid_data:
        return "invalid data";
      case ErrorKind::invalid_input:
        return "invalid input";
      case ErrorKind::timed_out:
        return "timed out";
      case ErrorKind::unexpected_eof:
        return "unexpected end of file";
      case ErrorKind::connection_refused:
        return "connection refused";
      case ErrorKind::connection_reset:
        return "connection reset";
      case ErrorKind::broken_pipe:
        return "broken pipe";
      case ErrorKind::not_connected:
        return "not connected";
      case ErrorKind::would_block:
        return "operation would block";
      case ErrorKind::interrupted:
        return "interrupted";
    }
    return "other";
  }
};

// A value or a failure; success or a failure for operations without a value.
template <typename T>
using Result = result::Result<T, IoError>;
using Status = result::Result<void, IoError>;

}  // namespace net
