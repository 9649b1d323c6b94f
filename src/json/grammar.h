// The token rules both JSON text walkers share (json::Reader's exact path and
// json::scan_members): white space, the three literals and the number grammar. Each reads
// at `pos` in `text` and moves `pos` past what it accepts.
#pragma once

#include <cstddef>
#include <string_view>

namespace json::detail {

inline bool is_digit(int c) { return c >= '0' && c <= '9'; }

inline void skip_space(std::string_view text, std::size_t& pos) {
  while (pos < text.size()) {
    const char c = text[pos];
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return;
    ++pos;
  }
}

// true, false or null.
inline bool skip_literal(std::string_view text, std::size_t& pos) {
  for (std::string_view word :
       {std::string_view("true"), std::string_view("false"), std::string_view("null")}) {
    if (text.substr(pos, word.size()) == word) {
      pos += word.size();
      return true;
    }
  }
  return false;
}

// A number's parts as they stand in the text.
struct NumberText {
  std::string_view whole;  // the number, sign included
  bool negative = false;
  std::string_view integer;   // integer digits
  std::string_view fraction;  // digits after '.', or empty
  std::string_view exponent;  // exponent digits, or empty
  bool exponent_negative = false;
  bool has_fraction = false;
  bool has_exponent = false;
};

// One number by the JSON grammar, or false.
inline bool read_number(std::string_view text, std::size_t& pos, NumberText& n) {
  auto peek = [&] { return pos < text.size() ? static_cast<unsigned char>(text[pos]) : -1; };
  auto digits = [&] {
    const std::size_t start = pos;
    while (is_digit(peek())) ++pos;
    return text.substr(start, pos - start);
  };
  const std::size_t start = pos;
  if (peek() == '-') {
    n.negative = true;
    ++pos;
  }
  if (peek() == '0') {
    n.integer = text.substr(pos++, 1);
  } else {
    n.integer = digits();
    if (n.integer.empty()) return false;
  }
  if (peek() == '.') {
    ++pos;
    n.has_fraction = true;
    n.fraction = digits();
    if (n.fraction.empty()) return false;
  }
  if (peek() == 'e' || peek() == 'E') {
    ++pos;
    n.has_exponent = true;
    if (peek() == '+' || peek() == '-') n.exponent_negative = text[pos++] == '-';
    n.exponent = digits();
    if (n.exponent.empty()) return false;
  }
  n.whole = text.substr(start, pos - start);
  return true;
}

}  // namespace json::detail
