// Doubles to and from text as std::to_chars and std::from_chars write and read them. The
// WebAssembly build's C++ library (LLVM 14's) has neither for floating point, so there the
// same texts come from printf and strtod, both correctly rounded: the shortest digits that
// read back to the value, in the shorter of the plain and exponent forms (plain on a tie).
#pragma once

#include <charconv>
#include <string_view>

#if defined(__EMSCRIPTEN__)
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#endif

namespace json::detail {

// Reads a JSON number text; false when it is malformed or out of the double range.
inline bool parse_double(std::string_view text, double& value) {
#if defined(__EMSCRIPTEN__)
  const std::string copy(text);  // strtod needs the terminating NUL
  char* end = nullptr;
  errno = 0;
  const double v = std::strtod(copy.c_str(), &end);
  if (end != copy.c_str() + copy.size() || copy.empty()) return false;
  if (errno == ERANGE && (std::isinf(v) || v == 0)) return false;
  value = v;
  return true;
#else
  return std::from_chars(text.data(), text.data() + text.size(), value).ec == std::errc() &&
         !text.empty();
#endif
}

// Writes value between first and last (at least 32 bytes) and returns the end: the shortest
// form, or always the exponent form when scientific is set.
inline char* format_double(char* first, char* last, double value, bool scientific) {
#if defined(__EMSCRIPTEN__)
  char text[40];
  int precision = 1;
  for (; precision < 17; ++precision) {
    std::snprintf(text, sizeof text, "%.*e", precision - 1, value);
    if (std::strtod(text, nullptr) == value) break;
  }
  std::snprintf(text, sizeof text, "%.*e", precision - 1, value);
  // text is [-]d[.ddd]e(+|-)dd: split it into sign, digits and the decimal exponent.
  std::string out = text[0] == '-' ? "-" : "";
  const char* p = text + out.size();
  std::string digits;
  for (; *p != 'e'; ++p) {
    if (*p != '.') digits += *p;
  }
  const int exponent = std::atoi(p + 1);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  std::string exp_form = digits.substr(0, 1);
  if (digits.size() > 1) exp_form += "." + digits.substr(1);
  exp_form += exponent < 0 ? "e-" : "e+";
  const int magnitude = exponent < 0 ? -exponent : exponent;
  if (magnitude < 10) exp_form += '0';
  exp_form += std::to_string(magnitude);
  std::string plain;
  if (exponent >= 0) {
    const std::size_t whole = static_cast<std::size_t>(exponent) + 1;
    if (digits.size() <= whole) {
      plain = digits + std::string(whole - digits.size(), '0');
    } else {
      plain = digits.substr(0, whole) + "." + digits.substr(whole);
    }
  } else {
    plain = "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
  }
  if (value == 0) plain = "0";
  const std::string& chosen = scientific || exp_form.size() < plain.size() ? exp_form : plain;
  out += chosen;
  if (out.size() > static_cast<std::size_t>(last - first)) return first;
  std::memcpy(first, out.data(), out.size());
  return first + out.size();
#else
  const auto result = scientific ? std::to_chars(first, last, value, std::chars_format::scientific)
                                 : std::to_chars(first, last, value);
  return result.ptr;
#endif
}

}  // namespace json::detail
