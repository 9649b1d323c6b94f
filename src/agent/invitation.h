// AI invitations: "orvix+ai://" IPv4 ":" port "#" pin "." token, where pin and token are
// 64 lower-case hexadecimal characters each and the address is private, shared-address
// space or loopback. Parsing is pure; the views point into the parsed text.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace agent {

struct SocketAddress {
  std::array<std::uint8_t, 4> octets{};
  std::uint16_t port = 0;
  bool operator==(const SocketAddress&) const = default;
};

struct Invitation {
  std::string_view pin;
  SocketAddress address;
  std::string_view token;
};

namespace lan {

// The invitation, or nothing when `text` is not an AI invitation.
std::optional<Invitation> parse(std::string_view text);

// The invitation's address and port, or nothing when `text` is not an AI invitation.
std::optional<SocketAddress> invitation_address(std::string_view text);

}  // namespace lan
}  // namespace agent
