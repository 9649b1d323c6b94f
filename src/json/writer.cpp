/*
 * Appends a nlohmann value tree to one string as canonical JSON text. The recursive write branches
 * on the stored type, sends keys and strings through write_text and finite numbers through
 * append_number. write_text copies stretches of plain bytes whole, stopping only where next_escape
 * finds a byte to replace. Nothing clears the output first, so text already in it stays in front,
 * and stack use grows with the value's nesting.
 */
#include "json/writer.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "json/float_text.h"

namespace json {
namespace {

bool needs_escape(unsigned char c) { return c < 0x20 || c == '"' || c == '\\'; }

// Offset of the first byte at or after `i` that needs an escape, or `n`. Sixteen bytes at
// a time where SSE2 is there (always on x86-64), since texts can be megabytes long.
std::size_t next_escape(const char* p, std::size_t i, std::size_t n) {
#if defined(__SSE2__)
  const __m128i quote = _mm_set1_epi8('"');
  const __m128i backslash = _mm_set1_epi8('\\');
  const __m128i last_control = _mm_set1_epi8(0x1F);
  // Callers keep i at or below n, so the unsigned n - i cannot wrap. The test keeps each load
  // inside the text; a tail shorter than 16 bytes goes to the byte loop.
  for (; n - i >= 16; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    // max(v, 0x1F) equals 0x1F exactly when the unsigned byte is at most 0x1F. A signed comparison
    // would also take UTF-8 bytes from 0x80 up for control characters.
    const __m128i special =
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, backslash)),
                     _mm_cmpeq_epi8(_mm_max_epu8(v, last_control), last_control));
    const int mask = _mm_movemask_epi8(special);
    // Bit k stands for the byte at i + k, so the lowest set bit is the first hit: with i = 16 and
    // a quote at offset 19, bit 3 gives 19.
    if (mask != 0) return i + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
  }
#endif
  while (i < n && !needs_escape(static_cast<unsigned char>(p[i]))) ++i;
  return i;
}

void append_escape(unsigned char c, std::string& out) {
  switch (c) {
    case '"':
      out += "\\\"";
      return;
    case '\\':
      out += "\\\\";
      return;
    case '\b':
      out += "\\b";
      return;
    case '\t':
      out += "\\t";
      return;
    case '\n':
      out += "\\n";
      return;
    case '\f':
      out += "\\f";
      return;
    case '\r':
      out += "\\r";
      return;
    default: {
      constexpr char kHex[] = "0123456789abcdef";
      const char escape[] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 0xF]};
      out.append(escape, sizeof escape);
    }
  }
}

template <typename Number>
void append_number(Number value, std::string& out) {
  std::array<char, 32> buffer{};
  // Without a format: the shortest form that reads back to the same value ("-0" for -0.0).
  if constexpr (std::is_floating_point_v<Number>) {
    out.append(buffer.data(),
               detail::format_double(buffer.data(), buffer.data() + buffer.size(), value, false));
  } else {
    // The error code needs no check, as a 64-bit integer takes at most 20 characters, sign
    // included.
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    out.append(buffer.data(), result.ptr);
  }
}

}  // namespace

void write_text(std::string_view text, std::string& out) {
  out.reserve(out.size() + text.size() + 2);
  out += '"';
  const char* const p = text.data();
  const std::size_t n = text.size();
  std::size_t run = 0;  // start of the plain bytes not yet appended
  for (std::size_t i = next_escape(p, 0, n); i < n; i = next_escape(p, i, n)) {
    out.append(p + run, i - run);
    append_escape(static_cast<unsigned char>(p[i]), out);
    // Steps past the escaped byte, which next_escape would otherwise find again without end. For
    // a"b the stop is at 1, run becomes 2, and the append after the loop adds b.
    run = ++i;
  }
  out.append(p + run, n - run);
  out += '"';
}

void write(const nlohmann::json& value, std::string& out) {
  using nlohmann::json;
  switch (value.type()) {
    case json::value_t::object: {
      out += '{';
      bool first = true;
      for (const auto& [key, item] : *value.get_ptr<const json::object_t*>()) {  // byte order
        if (!first) out += ',';
        first = false;
        write_text(key, out);
        out += ':';
        write(item, out);
      }
      out += '}';
      return;
    }
    case json::value_t::array: {
      out += '[';
      bool first = true;
      for (const json& item : *value.get_ptr<const json::array_t*>()) {
        if (!first) out += ',';
        first = false;
        write(item, out);
      }
      out += ']';
      return;
    }
    case json::value_t::string:
      write_text(*value.get_ptr<const json::string_t*>(), out);
      return;
    case json::value_t::boolean:
      out += *value.get_ptr<const json::boolean_t*>() ? "true" : "false";
      return;
    case json::value_t::number_integer:
      append_number(*value.get_ptr<const json::number_integer_t*>(), out);
      return;
    case json::value_t::number_unsigned:
      append_number(*value.get_ptr<const json::number_unsigned_t*>(), out);
      return;
    case json::value_t::number_float: {
      const double d = *value.get_ptr<const json::number_float_t*>();
      if (std::isfinite(d)) {
        append_number(d, out);
      } else {
        out += "null";  // JSON has no form for it
      }
      return;
    }
    // Binary and discarded values have no JSON form either and come out as null, so the output
    // stays valid JSON.
    case json::value_t::null:
    case json::value_t::binary:
    case json::value_t::discarded:
      break;
  }
  out += "null";
}

std::string write(const nlohmann::json& value) {
  std::string out;
  write(value, out);
  return out;
}

}  // namespace json
