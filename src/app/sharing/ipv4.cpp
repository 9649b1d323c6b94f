#include "app/sharing/ipv4.h"

#include <arpa/inet.h>

#include <string>

namespace sharing {

namespace {

// The four octets of an IPv4 text; false when it is not one.
bool octets(std::string_view text, unsigned char out[4]) {
  const std::string copy(text);
  return inet_pton(AF_INET, copy.c_str(), out) == 1;
}

bool ipv6(std::string_view text) {
  const std::string copy(text);
  unsigned char out[16];
  return inet_pton(AF_INET6, copy.c_str(), out) == 1;
}

}  // namespace

HostResult<bool> privateAddress(std::string_view text) {
  unsigned char b[4];
  if (!octets(text, b)) {
    if (ipv6(text)) return false;
    return HostFailure::address(std::string(text));
  }
  return b[0] == 10 || (b[0] == 172 && b[1] >= 16 && b[1] <= 31) || (b[0] == 192 && b[1] == 168);
}

HostResult<std::uint32_t> bind(std::string_view text) {
  unsigned char b[4];
  if (!octets(text, b)) return HostFailure::address(std::string(text));
  return (std::uint32_t{b[0]} << 24) | (std::uint32_t{b[1]} << 16) | (std::uint32_t{b[2]} << 8) |
         std::uint32_t{b[3]};
}

}  // namespace sharing
