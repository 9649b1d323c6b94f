// What host_access answers about a running LAN share: how a peer logs in to it.
// The reply is {"address","fingerprint","fixed","ok":true,"remaining","viewers"} and, when
// a one-time password was just issued, "password" as well (the only reply that carries it).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace host {

// host_access's argument that asks without changing anything; 0 issues a new one-time
// password for the LAN; a device ID (nine digits, the first not 0) issues one for the relay.
inline constexpr std::uint32_t kAccessQuery = 0xFFFFFFFF;

// Whether `arg` is one of host_access's three forms.
bool accessArgument(std::uint32_t arg);

struct AccessState {
  std::string address;                  // the LAN listener's "a.b.c.d:port"
  std::string fingerprint;              // lower-case hex SHA-256 of its certificate
  bool fixed = false;                   // a fixed password is set
  int remaining = 0;                    // seconds the one-time password stays valid
  int viewers = 0;                      // viewers connected now
  std::optional<std::string> password;  // a just-issued one-time password
};

std::string accessReply(const AccessState& state);

// "a.b.c.d" of an IPv4 address with the first octet in the most significant byte.
std::string dottedAddress(std::uint32_t ipv4);

}  // namespace host
