#include "agent/text_rules.h"

#include <cstdint>

namespace agent {

namespace {

bool white_space(std::uint32_t cp) {
  return (cp >= 0x09 && cp <= 0x0D) || cp == 0x20 || cp == 0x85 || cp == 0xA0 || cp == 0x1680 ||
         (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F ||
         cp == 0x205F || cp == 0x3000;
}

}  // namespace

bool blank(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t length = 1;
    std::uint32_t cp = lead;
    if (lead >= 0xF0) {
      length = 4, cp = lead & 0x07u;
    } else if (lead >= 0xE0) {
      length = 3, cp = lead & 0x0Fu;
    } else if (lead >= 0xC0) {
      length = 2, cp = lead & 0x1Fu;
    }
    if (text.size() - i < length) return false;
    for (std::size_t k = 1; k < length; ++k) {
      cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3Fu);
    }
    if (!white_space(cp)) return false;
    i += length;
  }
  return true;
}

}  // namespace agent
