// The one-time file invitation a sender hands to a receiver, and the checks on what a peer
// names: "orvix+file://" + IPv4 address + ":" + port + "#" + the listener certificate's pin
// + "." + the invitation secret (both 64 lower-case hex characters). The secret alone lets
// its holder see and fetch the file once; it never goes into a log or an error text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace host {

inline constexpr std::string_view kFileInviteScheme = "orvix+file://";
inline constexpr std::size_t kFileInviteMaxText = 4096;

struct FileInvite {
  std::uint32_t ipv4 = 0;  // first octet in the most significant byte
  std::uint16_t port = 0;
  std::string pin;     // 64 lower-case hex
  std::string secret;  // 64 lower-case hex
};

std::string formatFileInvite(const FileInvite& invite);

// The invitation in `text` (exactly the form above, nothing around it), or nothing.
std::optional<FileInvite> parseFileInvite(std::string_view text);

// A dotted IPv4 address that may carry a listener: four decimal octets without leading
// zeros, neither 0.0.0.0 (every address) nor 255.255.255.255.
std::optional<std::uint32_t> parseListenIpv4(std::string_view text);
std::string ipv4Text(std::uint32_t ipv4);

// Whether `name` may be the name of a file saved in a folder the user chose: valid UTF-8
// of 1 to 255 bytes, no "/", no NUL or other control character (C0, DEL, C1), no
// bidirectional control that could make the name read otherwise than it is, not "." or "..".
bool safeFileName(std::string_view name);

// 64 lower-case hex characters.
bool isHex64(std::string_view text);

}  // namespace host
