// Strict Base64 (RFC 4648 standard alphabet, canonical '=' padding, zero spare bits,
// no white space or other characters), as frame messages carry their binary blocks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace base64 {

// Number of bytes `text` decodes to when it is well formed; 0 when its length is not a
// multiple of four. Does not validate the characters.
std::size_t decoded_size(std::string_view text);

// Decodes `text` into `out` (resized to the exact length, capacity reused).
// Returns false on any deviation from the strict form; `out` is then unspecified.
bool decode(std::string_view text, std::vector<std::uint8_t>& out);

// Appends the canonical encoding of `bytes` to `out`.
void encode(std::span<const std::uint8_t> bytes, std::string& out);
std::string encode(std::span<const std::uint8_t> bytes);

}  // namespace base64
