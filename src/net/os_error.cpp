/*
 * Turns an errno value into an IoError: a kind that callers can branch on, and a message made of
 * the caller's words, a colon and the system's text.
 */
#include "net/os_error.h"

#include <cerrno>
#include <string>
#include <system_error>

namespace net {

ErrorKind kind_from_errno(int err) {
  switch (err) {
    case ECONNREFUSED:
      return ErrorKind::connection_refused;
    case ECONNRESET:
    case ECONNABORTED:
      return ErrorKind::connection_reset;
    case EPIPE:
      return ErrorKind::broken_pipe;
    case ENOTCONN:
      return ErrorKind::not_connected;
    case ETIMEDOUT:
      return ErrorKind::timed_out;
    // A read or write time-out set with SO_RCVTIMEO/SO_SNDTIMEO shows up as EAGAIN.
    case EAGAIN:
      return ErrorKind::timed_out;
    case EINTR:
      return ErrorKind::interrupted;
    case EINVAL:
      return ErrorKind::invalid_input;
    default:
      return ErrorKind::other;
  }
}

IoError os_error(int err, std::string_view what) {
  std::string message(what);
  message += ": ";
  // The system's own text for EAGAIN does not speak of a time-out, which is the kind reported for
  // it.
  message += err == EAGAIN ? std::string("timed out") : std::system_category().message(err);
  return {kind_from_errno(err), std::move(message)};
}

}  // namespace net
