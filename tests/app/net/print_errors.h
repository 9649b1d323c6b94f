// Readable error kinds and codes in test failure messages.
#pragma once

#include <ostream>

#include "app/net/viewer_error.h"

namespace connection {

// GoogleTest finds PrintTo through the namespace of the argument's type, so these overloads must
// stay in connection.
inline void PrintTo(ErrorCode c, std::ostream* out) { *out << code(c); }

inline void PrintTo(ErrorKind kind, std::ostream* out) {
  // There is no default branch, so a compiler that checks switches can point out a new kind left
  // unhandled here.
  switch (kind) {
    case ErrorKind::state:
      *out << "state";
      return;
    case ErrorKind::format:
      *out << "format";
      return;
    case ErrorKind::socket:
      *out << "socket";
      return;
    case ErrorKind::tls:
      *out << "tls";
      return;
    case ErrorKind::http:
      *out << "http";
      return;
    case ErrorKind::timeout:
      *out << "timeout";
      return;
    case ErrorKind::other:
      *out << "other";
      return;
  }
}

}  // namespace connection
