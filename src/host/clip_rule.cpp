/*
 * Decides whether clipboard text may cross: the size check runs first, then one pass that
 * validates the UTF-8 and counts UTF-16 units, and last the link search at each byte position. A
 * failed step refuses the whole text; nothing is trimmed or rewritten.
 */
#include "host/clip_rule.h"

#include "host/utf8_scan.h"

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
    const std::optional<Utf8Sequence> sequence = utf8At(bytes, i);
    if (!sequence || sequence->code == 0) return std::nullopt;
    const char32_t cp = sequence->code;
    const std::size_t length = sequence->length;
    // Code points from U+10000 up take a surrogate pair: U+1F600 is 4 bytes but 2 units.
    units += cp >= 0x10000 ? 2 : 1;
    i += length;
  }
  return units;
}

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Whether `text` holds `word` (lower-case ASCII) at `at`, ignoring ASCII case.
bool holdsAt(std::string_view text, std::size_t at, std::string_view word) {
  // The caller keeps `at` below the size, so the subtraction cannot wrap.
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
  // 1000 euro signs are only 1000 units but 3000 bytes, so they are refused here.
  if (utf8.empty() || utf8.size() > kMaxBytes) return false;
  const std::optional<std::size_t> units = utf16Units(utf8);
  return units && *units >= 1 && *units <= kMaxUnits && !holdsLink(utf8);
}

}  // namespace host
