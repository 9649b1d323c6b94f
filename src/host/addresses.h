// The machine's own IPv4 addresses a LAN share may listen on: every interface that is up,
// loopback left out, in the system's order, each once.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace host {

struct Ipv4Address {
  std::uint32_t value = 0;  // first octet in the most significant byte
  std::string text;         // "192.168.1.20"
};

std::vector<Ipv4Address> localAddresses();

}  // namespace host
