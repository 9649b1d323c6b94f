#include "host/clip_rule.h"

#include <array>
#include <cstddef>
#include <optional>

namespace host {

namespace {

constexpr std::size_t kMaxUnits = 2048;
constexpr std::size_t kMaxBytes = 2048;

// UTF-16 code units of valid UTF-8 without NUL; none otherwise.
std::optional<std::size_t> utf16Units(std::string_view bytes) {
  std::size_t units = 0;
  for (std::size_t i = 0; i < bytes.size();) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    const std::size_t length = c < 0x80         ? 1
                               : (c >> 5) == 6  ? 2
                               : (c >> 4) == 14 ? 3
                               : (c >> 3) == 30 ? 4
                                                : 0;
    if (length == 0 || i + length > bytes.size()) return std::nullopt;
    char32_t cp = length == 1 ? c : c & (0x7Fu >> length);
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(bytes[i + k]);
      if ((next & 0xC0) != 0x80) return std::nullopt;
      cp = (cp << 6) | (next & 0x3Fu);
    }
    static constexpr std::array<char32_t, 5> kLeast = {0, 0, 0x80, 0x800, 0x10000};
    if (cp == 0 || cp < kLeast[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      return std::nullopt;
    }
    units += cp >= 0x10000 ? 2 : 1;
    i += length;
  }
  return units;
}

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Whether `text` holds `word` (lower-case ASCII) at `at`, ignoring ASCII case.
bool holdsAt(std::string_view text, std::size_t at, std::string_view word) {
  if (text.size() - at < word.size()) return false;
  for (std::size_t k = 0; k < word.size(); ++k) {
    if (lower(text[at + k]) != word[k]) return false;
  }
  return true;
}

bool holdsLink(std::string_view text) {
  static constexpr std::array<std::string_view, 5> kSchemes = {
      "orvix://", "orvix+tls://", "orvix+relay://", "orvix+ai://", "orvix+file://"};
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (holdsAt(text, at, "#web=")) return true;
    for (const std::string_view scheme : kSchemes) {
      if (holdsAt(text, at, scheme)) return true;
    }
  }
  return false;
}

}  // namespace

bool crossingClipText(std::string_view utf8) {
  if (utf8.empty() || utf8.size() > kMaxBytes) return false;
  const std::optional<std::size_t> units = utf16Units(utf8);
  return units && *units >= 1 && *units <= kMaxUnits && !holdsLink(utf8);
}

}  // namespace host
