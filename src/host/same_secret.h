// Tokens compared as secrets: equal texts, compared without an early exit, so that a wrong
// token says nothing by its timing.
#pragma once

#include <cstddef>
#include <string_view>

namespace host {

inline bool sameSecret(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  unsigned char difference = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    difference |= static_cast<unsigned char>(a[i] ^ b[i]);
  }
  return difference == 0;
}

}  // namespace host
