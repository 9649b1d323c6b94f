/*
 * Splits an invitation text into pin, address and token, giving nothing as soon as one part fails.
 * The scheme prefix is removed first, then the first '#' separates the address from the secret,
 * and the first '.' after it separates pin from token. The address must pass both a syntax check
 * and a range check. No state is kept between calls.
 */
#include "agent/invitation.h"

#include <cstddef>

namespace agent::lan {
namespace {

constexpr std::string_view kScheme = "orvix+ai://";
constexpr std::size_t kHexLength = 64;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// One to three digits, 0-255, no leading zero (a lone "0" is fine). Advances `at`.
bool read_octet(std::string_view s, std::size_t& at, std::uint8_t& out) {
  std::size_t digits = 0;
  unsigned value = 0;
  // Stopping after three digits caps the value at 999, so it cannot overflow before the 255 check.
  // `at` moves only on success.
  while (at + digits < s.size() && digits < 3 && is_digit(s[at + digits])) {
    value = value * 10 + static_cast<unsigned>(s[at + digits] - '0');
    ++digits;
  }
  if (digits == 0 || value > 255) return false;
  if (digits > 1 && s[at] == '0') return false;
  if (at + digits < s.size() && is_digit(s[at + digits])) return false;  // a fourth digit
  at += digits;
  out = static_cast<std::uint8_t>(value);
  return true;
}

// "a.b.c.d:port" and nothing else; the port may have leading zeros and must fit 16 bits.
std::optional<SocketAddress> parse_socket_address(std::string_view s) {
  SocketAddress addr;
  std::size_t at = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    if (i > 0) {
      if (at >= s.size() || s[at] != '.') return std::nullopt;
      ++at;
    }
    if (!read_octet(s, at, addr.octets[i])) return std::nullopt;
  }
  if (at >= s.size() || s[at] != ':') return std::nullopt;
  ++at;
  if (at >= s.size()) return std::nullopt;
  std::uint32_t port = 0;
  for (; at < s.size(); ++at) {
    if (!is_digit(s[at])) return std::nullopt;
    port = port * 10 + static_cast<std::uint32_t>(s[at] - '0');
    // Checked after each digit, so the sum peaks at 655359 and cannot wrap however many digits
    // follow: "00080" gives 80, "65536" is refused.
    if (port > 65535) return std::nullopt;
  }
  addr.port = static_cast<std::uint16_t>(port);
  return addr;
}

bool allowed_address(const std::array<std::uint8_t, 4>& o) {
  // The second octet bounds the partial blocks: 172 needs 16 to 31 and 100 needs 64 to 127, so 172
  // followed by 32 is refused.
  return o[0] == 10 || (o[0] == 192 && o[1] == 168) || (o[0] == 172 && o[1] >= 16 && o[1] <= 31) ||
         (o[0] == 100 && o[1] >= 64 && o[1] <= 127) || o[0] == 127;
}

bool is_lower_hex64(std::string_view s) {
  if (s.size() != kHexLength) return false;
  for (char c : s) {
    if (!is_digit(c) && !(c >= 'a' && c <= 'f')) return false;
  }
  return true;
}

}  // namespace

std::optional<Invitation> parse(std::string_view text) {
  if (text.size() < kScheme.size() || text.substr(0, kScheme.size()) != kScheme) {
    return std::nullopt;
  }
  const std::string_view rest = text.substr(kScheme.size());
  const std::size_t hash = rest.find('#');
  if (hash == std::string_view::npos) return std::nullopt;
  const std::optional<SocketAddress> address = parse_socket_address(rest.substr(0, hash));
  if (!address) return std::nullopt;
  const std::string_view secret = rest.substr(hash + 1);
  const std::size_t dot = secret.find('.');
  if (dot == std::string_view::npos) return std::nullopt;
  // The address parser accepts port 0, so it is refused here.
  if (address->port == 0 || !allowed_address(address->octets)) return std::nullopt;
  const std::string_view pin = secret.substr(0, dot);
  const std::string_view token = secret.substr(dot + 1);
  // The token is everything after the first dot, so a second dot or a trailing line feed ends up
  // in it and fails the exact length check.
  if (!is_lower_hex64(pin) || !is_lower_hex64(token)) return std::nullopt;
  return Invitation{pin, *address, token};
}

std::optional<SocketAddress> invitation_address(std::string_view text) {
  const std::optional<Invitation> invitation = parse(text);
  if (!invitation) return std::nullopt;
  return invitation->address;
}

}  // namespace agent::lan
