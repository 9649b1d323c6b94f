// The two IPv4 functions of the sharing page and the settings dialog.
#pragma once

#include <cstdint>
#include <string_view>

#include "app/sharing/host_reply.h"

namespace sharing {

// Whether `text` is an IPv4 address in 10.0.0.0/8, 172.16.0.0/12 or 192.168.0.0/16. An IPv6
// address is not; a text that is no IP address fails with an address failure.
HostResult<bool> privateAddress(std::string_view text);

// The IPv4 address `text` as one number, first octet most significant. A text
// that is no IPv4 address fails with an address failure.
HostResult<std::uint32_t> bind(std::string_view text);

}  // namespace sharing
