#include "agent/credential_scan.h"

#include <cstring>

#include "json/member_scan.h"

namespace agent {
namespace {

// memmem: several times faster than a character-wise search on a long image line.
bool holds(std::string_view text, std::string_view token) {
  return ::memmem(text.data(), text.size(), token.data(), token.size()) != nullptr;
}

}  // namespace

bool carries_token(std::string_view line, std::string_view token) {
  if (holds(line, token)) return true;
  // Without a backslash every text decodes to its own raw bytes, already searched.
  if (std::memchr(line.data(), '\\', line.size()) == nullptr) return false;
  return json::decoded_texts_hold(line, token);
}

}  // namespace agent
