#include "agent/compact_size.h"

#include <algorithm>
#include <string_view>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "json/writer.h"

namespace agent {
namespace {

// Extra bytes the writer spends on escaping `c` (0 for a byte written as is).
std::size_t escape_cost(unsigned char c) {
  if (c == '"' || c == '\\') return 1;
  if (c >= 0x20) return 0;
  switch (c) {
    case '\b':
    case '\t':
    case '\n':
    case '\f':
    case '\r':
      return 1;
    default:
      return 5;  // \u00xx
  }
}

// Length of `text` as a quoted JSON string; sixteen bytes at a time where nothing needs
// an escape, which is all of an image block.
std::size_t text_size(std::string_view text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  std::size_t size = n + 2;
  std::size_t i = 0;
#if defined(__SSE2__)
  const __m128i quote = _mm_set1_epi8('"');
  const __m128i backslash = _mm_set1_epi8('\\');
  const __m128i last_control = _mm_set1_epi8(0x1F);
  for (; n - i >= 16; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    const __m128i special =
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, backslash)),
                     _mm_cmpeq_epi8(_mm_max_epu8(v, last_control), last_control));
    if (_mm_movemask_epi8(special) == 0) continue;
    for (std::size_t j = i; j < i + 16; ++j) size += escape_cost(p[j]);
  }
#endif
  for (; i < n; ++i) size += escape_cost(p[i]);
  return size;
}

// Which fields of an object a later field of the same key overrides.
std::vector<bool> shadowed_fields(const simdjson::dom::object& object, std::size_t count) {
  std::vector<std::pair<std::string_view, std::size_t>> keys;
  keys.reserve(count);
  for (auto field : object) keys.emplace_back(field.key, keys.size());
  std::stable_sort(keys.begin(), keys.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<bool> shadowed(count, false);
  for (std::size_t i = 0; i + 1 < keys.size(); ++i) {
    if (keys[i].first == keys[i + 1].first) shadowed[keys[i].second] = true;
  }
  return shadowed;
}

}  // namespace

std::size_t compact_size(json::Element value) {
  using simdjson::dom::element_type;
  switch (value.type()) {
    case element_type::ARRAY: {
      std::size_t size = 2;
      std::size_t count = 0;
      // A named copy: iterating the temporary result directly would dangle.
      const simdjson::dom::array array = value.get_array().value_unsafe();
      for (auto item : array) {
        size += compact_size(item);
        ++count;
      }
      return count > 1 ? size + count - 1 : size;
    }
    case element_type::OBJECT: {
      const simdjson::dom::object object = value.get_object().value_unsafe();
      const std::size_t count = object.size();
      const std::vector<bool> shadowed = shadowed_fields(object, count);
      std::size_t size = 2;
      std::size_t kept = 0;
      std::size_t index = 0;
      for (auto field : object) {
        if (!shadowed[index++]) {
          size += text_size(field.key) + 1 + compact_size(field.value);
          ++kept;
        }
      }
      return kept > 1 ? size + kept - 1 : size;
    }
    case element_type::STRING:
      return text_size(value.get_string().value_unsafe());
    case element_type::BOOL:
      return value.get_bool().value_unsafe() ? 4 : 5;
    case element_type::NULL_VALUE:
      return 4;
    default:  // numbers: rare and short, written exactly as the writer would
      return json::write(json::to_value(value)).size();
  }
}

}  // namespace agent
