#include "json/exact_form.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "json/float_text.h"
#include "json/grammar.h"
#include "json/reader.h"

namespace json::detail {
namespace {

constexpr std::string_view kMaxUnsigned = "18446744073709551615";        // 2^64 - 1
constexpr std::string_view kMinSignedMagnitude = "9223372036854775808";  // |-2^63|

// Whether the digit run `digits` (no leading zeros) is at most `limit` (same form).
bool at_most(std::string_view digits, std::string_view limit) {
  if (digits.size() != limit.size()) return digits.size() < limit.size();
  return digits <= limit;
}

// The double nearest to `n`; values beyond the double range saturate to the largest
// finite double (or to zero when they are too small), keeping the sign.
double nearest_double(const NumberText& n) {
  double value = 0;
  if (detail::parse_double(n.whole, value)) return value;
  // Out of range: the decimal magnitude tells overflow from underflow. It is far from zero
  // whenever from_chars gives up, so a saturated exponent still has the right sign.
  std::int64_t exponent = 0;
  for (char c : n.exponent) {
    if (exponent < 1'000'000'000'000) exponent = exponent * 10 + (c - '0');
  }
  if (n.exponent_negative) exponent = -exponent;
  // Position of the first non-zero mantissa digit relative to the decimal point.
  std::int64_t magnitude = 0;
  const std::size_t first = n.integer.find_first_not_of('0');
  if (first != std::string_view::npos) {
    magnitude = static_cast<std::int64_t>(n.integer.size() - first);
  } else {
    const std::size_t f = n.fraction.find_first_not_of('0');
    magnitude = -static_cast<std::int64_t>(f == std::string_view::npos ? 0 : f);
  }
  const double saturated = magnitude + exponent > 0 ? std::numeric_limits<double>::max() : 0.0;
  return n.negative ? -saturated : saturated;
}

void append_double(double value, std::string& out) {
  std::array<char, 32> buffer{};
  // Exponent form always, so simdjson reads it as a double and never as an integer.
  out.append(buffer.data(),
             detail::format_double(buffer.data(), buffer.data() + buffer.size(), value, true));
}

// Walks a text left to right; containers are tracked on a fixed stack of kMaxDepth.
class ExactWriter {
 public:
  ExactWriter(std::string_view text, std::string& out) : text_(text), out_(out) {}

  bool run() {
    out_.clear();
    skip_space();
    enum class Next { kValue, kKey, kAfterValue };
    Next next = Next::kValue;
    for (;;) {
      switch (next) {
        case Next::kValue: {
          const int c = peek();
          if (c == '{' || c == '[') {
            if (depth_ == kMaxDepth) return false;
            open_[depth_++] = static_cast<char>(c);
            ++pos_;
            skip_space();
            if (peek() == (c == '{' ? '}' : ']')) {
              ++pos_;
              --depth_;
              next = Next::kAfterValue;
            } else {
              next = c == '{' ? Next::kKey : Next::kValue;
            }
            break;
          }
          if (!scalar()) return false;
          next = Next::kAfterValue;
          break;
        }
        case Next::kKey:
          if (peek() != '"' || !string()) return false;
          skip_space();
          if (peek() != ':') return false;
          ++pos_;
          skip_space();
          next = Next::kValue;
          break;
        case Next::kAfterValue: {
          skip_space();
          if (depth_ == 0) {
            if (pos_ != text_.size()) return false;
            out_.append(text_.substr(copied_));
            return true;
          }
          const char open = open_[depth_ - 1];
          const int c = peek();
          if (c == ',') {
            ++pos_;
            skip_space();
            next = open == '{' ? Next::kKey : Next::kValue;
          } else if (c == (open == '{' ? '}' : ']')) {
            ++pos_;
            --depth_;
          } else {
            return false;
          }
          break;
        }
      }
    }
  }

 private:
  int peek() const { return pos_ < text_.size() ? static_cast<unsigned char>(text_[pos_]) : -1; }

  void skip_space() { detail::skip_space(text_, pos_); }

  bool scalar() {
    const int c = peek();
    if (c == '"') return string();
    if (c == '-' || is_digit(c)) return number();
    return skip_literal(text_, pos_);
  }

  // Finds the closing quote: the first one not preceded by an odd run of backslashes.
  bool string() {
    std::size_t from = pos_ + 1;
    for (;;) {
      const void* found = from < text_.size()
                              ? std::memchr(text_.data() + from, '"', text_.size() - from)
                              : nullptr;
      if (found == nullptr) return false;
      const std::size_t quote =
          static_cast<std::size_t>(static_cast<const char*>(found) - text_.data());
      std::size_t backslashes = 0;
      while (quote - backslashes > pos_ + 1 && text_[quote - backslashes - 1] == '\\')
        ++backslashes;
      if (backslashes % 2 == 0) {
        pos_ = quote + 1;
        return true;
      }
      from = quote + 1;
    }
  }

  bool number() {
    NumberText n;
    const std::size_t start = pos_;
    if (!read_number(text_, pos_, n)) return false;

    if (!n.has_fraction && !n.has_exponent) {
      // Integers simdjson reads our way stay as they are.
      if (!n.negative && at_most(n.integer, kMaxUnsigned)) return true;
      if (n.negative && n.integer != "0" && at_most(n.integer, kMinSignedMagnitude)) return true;
    }
    out_.append(text_.substr(copied_, start - copied_));
    append_double(nearest_double(n), out_);
    copied_ = pos_;
    return true;
  }

  std::string_view text_;
  std::string& out_;
  std::size_t pos_ = 0;
  std::size_t copied_ = 0;  // text before this offset is already in out_
  std::array<char, kMaxDepth> open_{};
  std::size_t depth_ = 0;
};

}  // namespace

bool write_exact_form(std::string_view text, std::string& out) {
  return ExactWriter(text, out).run();
}

}  // namespace json::detail
