// What the viewer needs around a connection: the viewer's endpoint text, the test that an
// endpoint has one of the four accepted forms and the patterns that pick a form apart,
// where the frame decoder library is found, the viewer's error values and the Chinese
// sentence the user sees for each of them.
//
// Errors are values: ViewerError carries a kind and a short code (never a token, password
// or request bytes); Result<T> is a value or a ViewerError. UI thread only.
#pragma once

#include <optional>
#include <string>
#include <utility>

#include <QRegularExpressionMatch>
#include <QString>

namespace viewer {

enum class ErrorKind {
  state,    // a code such as "tls_mismatch", "closed", "unauthorized"
  format,   // reply or frame format: a code such as "input_too_large"
  socket,   // connect, read or write failure; may carry the OS error number
  tls,      // handshake, certificate or other TLS failure (no pin mismatch recorded)
  http,     // loopback HTTP failure: "http_<status>" or the client's message
  timeout,  // no result within the time limit
  other,    // anything else, e.g. the decoder library failing to load
};

struct ViewerError {
  ErrorKind kind = ErrorKind::other;
  std::string code;
  std::optional<int> osError;  // socket errors only, when the OS reported one

  static ViewerError state(std::string c) { return {ErrorKind::state, std::move(c), {}}; }
  static ViewerError format(std::string c) { return {ErrorKind::format, std::move(c), {}}; }
  static ViewerError socket(std::string c, std::optional<int> os = {}) {
    return {ErrorKind::socket, std::move(c), os};
  }
  static ViewerError tls(std::string c) { return {ErrorKind::tls, std::move(c), {}}; }
  static ViewerError http(std::string c) { return {ErrorKind::http, std::move(c), {}}; }
  static ViewerError timeout() { return {ErrorKind::timeout, "timeout", {}}; }
  static ViewerError other(std::string c) { return {ErrorKind::other, std::move(c), {}}; }

  bool isState(const char* c) const { return kind == ErrorKind::state && code == c; }
};

// A value or an error. Default-constructed it holds the error "closed" of no kind, so that
// coroutine plumbing that needs a default value never looks like a success.
template <class T>
class Result {
 public:
  Result() : error_(ViewerError::other("closed")) {}
  Result(T value) : value_(std::move(value)) {}            // NOLINT: implicit by design
  Result(ViewerError error) : error_(std::move(error)) {}  // NOLINT

  bool ok() const { return value_.has_value(); }
  explicit operator bool() const { return ok(); }
  T& value() { return *value_; }
  const T& value() const { return *value_; }
  T* operator->() { return &*value_; }
  const T* operator->() const { return &*value_; }
  T& operator*() { return *value_; }
  const ViewerError& error() const { return error_; }

 private:
  std::optional<T> value_;
  ViewerError error_;
};

struct Done {};  // the value of a Result that only succeeds or fails
using Status = Result<Done>;

// The viewer's endpoint: ORVIX_SOCKET when that variable exists (even empty), else
// ORVIX_URL when it exists, else empty; read from the environment on first use. The root
// screen assigns and clears it; every transport copies it once when it is made.
QString endpoint();
void setEndpoint(const QString& text);
// The start value above, read now (tests).
QString endpointFromEnvironment();

// True exactly when `text` is a relay, direct TLS, loopback or loopback HTTP endpoint.
bool validEndpoint(const QString& text);

// The direct TLS pattern, only when the address and port also pass their range checks.
// Groups: 1 IPv4 address, 2 port, 3 pin, 4 token.
std::optional<QRegularExpressionMatch> tlsAddress(const QString& text);
// The loopback pattern ("orvix://127.0.0.1:port#token"), port at most 65535. Group 1 port.
std::optional<QRegularExpressionMatch> loopbackAddress(const QString& text);
// The loopback HTTP rule ("http://127.0.0.1:port..." with a fragment, no user info).
bool loopbackHttp(const QString& text);

// The file the decoder library is loaded from: ORVIX_LIB when set and not empty — always
// as a path, never searched for as a bare library name ("name.so" becomes "./name.so") —
// else liborvix_web.so in the folder of the running executable.
std::string libraryPath();
// Opens the decoder library (never closed). Failure: the loader's message, kind other.
Result<void*> openLibrary();

// The folder of the running executable ("" when unknown).
std::string executableDir();

// The user's sentence for any error.
QString connectionError(const ViewerError& error);

}  // namespace viewer
