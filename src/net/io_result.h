// I/O-style failures (a kind and a message) and the result type that carries a value or
// such a failure. Used by the byte streams, the TLS client and the agent library.
#pragma once

#include <string>
#include <utility>
#include <variant>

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

// A value or a failure.
template <typename T>
class Result {
 public:
  Result(T value) : v_(std::move(value)) {}        // NOLINT(google-explicit-constructor)
  Result(IoError error) : v_(std::move(error)) {}  // NOLINT(google-explicit-constructor)

  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }
  T& value() { return std::get<0>(v_); }
  const T& value() const { return std::get<0>(v_); }
  T&& take() { return std::get<0>(std::move(v_)); }
  const IoError& error() const { return std::get<1>(v_); }

 private:
  std::variant<T, IoError> v_;
};

// Success or a failure, for operations without a value.
class Status {
 public:
  Status() = default;
  Status(IoError error) : error_(std::move(error)), failed_(true) {}  // NOLINT

  bool ok() const { return !failed_; }
  explicit operator bool() const { return ok(); }
  const IoError& error() const { return error_; }

 private:
  IoError error_;
  bool failed_ = false;
};

}  // namespace net
