/*
 * Walks the linked list from getifaddrs once, filtering and deduplicating as it goes, and frees it
 * before returning; a failed query gives an empty vector.
 */
#include "host/addresses.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <algorithm>

namespace host {

std::vector<Ipv4Address> localAddresses() {
  std::vector<Ipv4Address> addresses;
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return addresses;
  for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
    // An interface without an address has a null ifa_addr, so that test must come before the
    // family is read.
    if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET) continue;
    if ((entry->ifa_flags & IFF_UP) == 0 || (entry->ifa_flags & IFF_LOOPBACK) != 0) continue;
    const auto* inet = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr);
    const std::uint32_t value = ntohl(inet->sin_addr.s_addr);
    if ((value >> 24) == 127) continue;
    if (std::any_of(addresses.begin(), addresses.end(),
                    [value](const Ipv4Address& a) { return a.value == value; })) {
      continue;
    }
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &inet->sin_addr, text, sizeof text);
    addresses.push_back({value, text});
  }
  freeifaddrs(list);
  return addresses;
}

}  // namespace host
