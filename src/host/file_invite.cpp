/*
 * Writes and strictly parses file invitations, a scheme followed by address:port#pin.secret, and
 * judges file names. Parsing cuts the text at its first colon and first hash and checks each piece
 * against one permitted spelling, so an accepted invitation has no second written form. A refusal
 * is an empty optional or false, with no reason given.
 */
#include "host/file_invite.h"

#include <charconv>

#include <simdjson.h>

namespace host {

namespace {

// A decimal number without sign or leading zero, at most `max`.
std::optional<std::uint32_t> decimal(std::string_view text, std::uint32_t max) {
  // Five digits at most, so the value cannot overflow 32 bits; refusing leading zeros leaves no
  // doubt whether 010 is octal or decimal.
  if (text.empty() || text.size() > 5 || (text.size() > 1 && text[0] == '0')) return std::nullopt;
  std::uint32_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || value > max) return std::nullopt;
  return value;
}

}  // namespace

bool isHex64(std::string_view text) {
  if (text.size() != 64) return false;
  for (const char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

std::string ipv4Text(std::uint32_t ipv4) {
  return std::to_string(ipv4 >> 24) + "." + std::to_string((ipv4 >> 16) & 0xFF) + "." +
         std::to_string((ipv4 >> 8) & 0xFF) + "." + std::to_string(ipv4 & 0xFF);
}

std::optional<std::uint32_t> parseListenIpv4(std::string_view text) {
  std::uint32_t value = 0;
  for (int part = 0; part < 4; ++part) {
    // The last part takes all the remaining text, so a fifth octet or trailing characters fail the
    // digit check.
    const std::size_t dot = part < 3 ? text.find('.') : text.size();
    if (dot == std::string_view::npos) return std::nullopt;
    const auto octet = decimal(text.substr(0, dot), 255);
    if (!octet || text.substr(0, dot).size() > 3) return std::nullopt;
    value = (value << 8) | *octet;
    text = part < 3 ? text.substr(dot + 1) : std::string_view();
  }
  if (value == 0 || value == 0xFFFFFFFFu) return std::nullopt;
  return value;
}

std::string formatFileInvite(const FileInvite& invite) {
  return std::string(kFileInviteScheme) + ipv4Text(invite.ipv4) + ":" +
         std::to_string(invite.port) + "#" + invite.pin + "." + invite.secret;
}

std::optional<FileInvite> parseFileInvite(std::string_view text) {
  if (text.size() > kFileInviteMaxText || !text.starts_with(kFileInviteScheme)) return std::nullopt;
  text.remove_prefix(kFileInviteScheme.size());
  const std::size_t colon = text.find(':');
  const std::size_t hash = text.find('#');
  if (colon == std::string_view::npos || hash == std::string_view::npos || hash < colon) {
    return std::nullopt;
  }
  const auto ipv4 = parseListenIpv4(text.substr(0, colon));
  const auto port = decimal(text.substr(colon + 1, hash - colon - 1), 65535);
  const std::string_view keys = text.substr(hash + 1);
  // 64 hex digits, a dot and 64 more make 129; the size is tested first, so keys[64] exists.
  if (!ipv4 || !port || *port == 0 || keys.size() != 129 || keys[64] != '.' ||
      !isHex64(keys.substr(0, 64)) || !isHex64(keys.substr(65))) {
    return std::nullopt;
  }
  FileInvite invite;
  invite.ipv4 = *ipv4;
  invite.port = static_cast<std::uint16_t>(*port);
  invite.pin = std::string(keys.substr(0, 64));
  invite.secret = std::string(keys.substr(65));
  return invite;
}

bool safeFileName(std::string_view name) {
  // Validating the UTF-8 first is what lets the loop below read continuation bytes without
  // checking for the end of the name.
  if (name.empty() || name.size() > 255 || name == "." || name == ".." ||
      !simdjson::validate_utf8(name.data(), name.size())) {
    return false;
  }
  for (std::size_t i = 0; i < name.size();) {
    const auto lead = static_cast<unsigned char>(name[i]);
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    // The mask keeps the lead byte's payload: 0x1F, 0x0F or 0x07 for 2, 3 or 4 bytes. E2 80 AE
    // gives 2, then 0x80, then 0x202E, a right-to-left override, which is refused.
    char32_t cp = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
      cp = (cp << 6) | (static_cast<unsigned char>(name[i + k]) & 0x3F);
    }
    i += length;
    const bool control = cp < 0x20 || (cp >= 0x7F && cp <= 0x9F);
    // Arabic letter mark, the left-to-right and right-to-left marks, embeddings,
    // overrides and isolates.
    const bool bidi = cp == 0x061C || cp == 0x200E || cp == 0x200F ||
                      (cp >= 0x202A && cp <= 0x202E) || (cp >= 0x2066 && cp <= 0x2069);
    if (cp == '/' || control || bidi) return false;
  }
  return true;
}

}  // namespace host
