// Turning an operating-system error number into an I/O failure with a matching kind.
#pragma once

#include <string_view>

#include "net/io_result.h"

namespace net {

ErrorKind kind_from_errno(int err);

// "<what>: <system message>"; `what` names the operation and must not carry secrets.
IoError os_error(int err, std::string_view what);

}  // namespace net
