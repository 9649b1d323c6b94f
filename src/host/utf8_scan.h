// Strict reading of one UTF-8 sequence: the shortest form of a Unicode scalar value (no
// overlong forms, no surrogates, nothing above U+10FFFF). Used where the host judges text
// that outside programs or peers wrote (clipboard text, window titles).
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace host {

struct Utf8Sequence {
  char32_t code = 0;
  std::size_t length = 0;  // bytes, 1 to 4
};

// The sequence that starts at `at` in `bytes` (at < bytes.size()), or none when the bytes
// there are not valid UTF-8.
inline std::optional<Utf8Sequence> utf8At(std::string_view bytes, std::size_t at) {
  const auto c = static_cast<unsigned char>(bytes[at]);
  const std::size_t length = c < 0x80         ? 1
                             : (c >> 5) == 6  ? 2
                             : (c >> 4) == 14 ? 3
                             : (c >> 3) == 30 ? 4
                                              : 0;
  if (length == 0 || bytes.size() - at < length) return std::nullopt;
  char32_t code = length == 1 ? c : c & (0x7Fu >> length);
  for (std::size_t k = 1; k < length; ++k) {
    const auto next = static_cast<unsigned char>(bytes[at + k]);
    if ((next & 0xC0) != 0x80) return std::nullopt;
    code = (code << 6) | (next & 0x3Fu);
  }
  static constexpr std::array<char32_t, 5> kLeast = {0, 0, 0x80, 0x800, 0x10000};
  if (code < kLeast[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
    return std::nullopt;
  }
  return Utf8Sequence{code, length};
}

}  // namespace host
