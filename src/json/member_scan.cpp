#include "json/member_scan.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <optional>

#include <simdjson.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "json/grammar.h"
#include "json/reader.h"

namespace json {
namespace {

constexpr std::size_t kNone = static_cast<std::size_t>(-1);
constexpr std::size_t kLongestKey = 64;  // wanted keys are short; longer ones never match
constexpr std::size_t kMaxNeedle = 1024;

int hex_digit(int c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The four hex digits at `p` (the end of the text at least four bytes on), or nothing.
std::optional<std::uint32_t> hex4(std::string_view text, std::size_t p) {
  if (text.size() - p < 4) return std::nullopt;
  std::uint32_t v = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    const int d = hex_digit(static_cast<unsigned char>(text[p + i]));
    if (d < 0) return std::nullopt;
    v = (v << 4) | static_cast<std::uint32_t>(d);
  }
  return v;
}

// Offset of the first byte at or after `from` that ends a run of plain string bytes: a
// quote, a backslash or a byte below 0x20; text.size() when there is none.
std::size_t string_stop(std::string_view text, std::size_t from) {
  const char* p = text.data();
  const std::size_t size = text.size();
#if defined(__SSE2__)
  const __m128i quote = _mm_set1_epi8('"');
  const __m128i backslash = _mm_set1_epi8('\\');
  const __m128i below_space = _mm_set1_epi8(0x1F);
  while (size - from >= 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + from));
    const __m128i control = _mm_cmpeq_epi8(_mm_min_epu8(v, below_space), v);
    const __m128i stop =
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, backslash)), control);
    const int mask = _mm_movemask_epi8(stop);
    if (mask != 0)
      return from + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
    from += 16;
  }
#endif
  for (; from < size; ++from) {
    const auto c = static_cast<unsigned char>(p[from]);
    if (c == '"' || c == '\\' || c < 0x20) return from;
  }
  return size;
}

// Code point `cp` as UTF-8 into `bytes`; returns the length.
std::size_t utf8(std::uint32_t cp, std::array<char, 4>& bytes) {
  if (cp < 0x80) {
    bytes[0] = static_cast<char>(cp);
    return 1;
  }
  if (cp < 0x800) {
    bytes[0] = static_cast<char>(0xC0 | (cp >> 6));
    bytes[1] = static_cast<char>(0x80 | (cp & 0x3F));
    return 2;
  }
  if (cp < 0x10000) {
    bytes[0] = static_cast<char>(0xE0 | (cp >> 12));
    bytes[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    bytes[2] = static_cast<char>(0x80 | (cp & 0x3F));
    return 3;
  }
  bytes[0] = static_cast<char>(0xF0 | (cp >> 18));
  bytes[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
  bytes[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
  bytes[3] = static_cast<char>(0x80 | (cp & 0x3F));
  return 4;
}

// Hands the decoded bytes of a checked string's contents (between its quotes) to `emit`
// (const char*, length), runs of plain bytes at once; stops early when `emit` returns false.
// Returns false when it stopped early.
template <typename Emit>
bool decode_text(std::string_view raw, Emit&& emit) {
  for (std::size_t i = 0; i < raw.size();) {
    const std::size_t escape = std::min(raw.find('\\', i), raw.size());
    if (escape > i && !emit(raw.data() + i, escape - i)) return false;
    if (escape == raw.size()) break;
    i = escape;
    const char e = raw[i + 1];
    std::uint32_t cp = 0;
    if (e != 'u') {
      static constexpr std::string_view kFrom = "\"\\/bfnrt";
      static constexpr std::string_view kTo = "\"\\/\b\f\n\r\t";
      cp = static_cast<unsigned char>(kTo[kFrom.find(e)]);
      i += 2;
    } else {
      cp = *hex4(raw, i + 2);
      i += 6;
      if (cp >= 0xD800 && cp <= 0xDBFF) {
        cp = 0x10000 + ((cp - 0xD800) << 10) + (*hex4(raw, i + 2) - 0xDC00);
        i += 6;
      }
    }
    std::array<char, 4> bytes{};
    if (!emit(bytes.data(), utf8(cp, bytes))) return false;
  }
  return true;
}

// The decoded text of a checked string's contents, when it is at most kLongestKey bytes.
std::optional<std::string_view> decode_key(std::string_view raw,
                                           std::array<char, kLongestKey>& out) {
  if (raw.find('\\') == std::string_view::npos) return raw;
  std::size_t n = 0;
  const bool fits = decode_text(raw, [&](const char* bytes, std::size_t length) {
    if (out.size() - n < length) return false;
    std::memcpy(out.data() + n, bytes, length);
    n += length;
    return true;
  });
  if (!fits) return std::nullopt;
  return std::string_view(out.data(), n);
}

// Whether a checked string's decoded contents hold `needle` (at most kMaxNeedle bytes),
// decoded through a window of fixed size.
bool decoded_holds(std::string_view raw, std::string_view needle) {
  std::array<char, 4 * kMaxNeedle> window{};
  std::size_t n = 0;
  auto found = [&] { return ::memmem(window.data(), n, needle.data(), needle.size()) != nullptr; };
  const bool searched = decode_text(raw, [&](const char* bytes, std::size_t length) {
    while (length > 0) {
      const std::size_t part = std::min(length, window.size() - n);
      std::memcpy(window.data() + n, bytes, part);
      n += part;
      bytes += part;
      length -= part;
      if (n == window.size()) {
        if (found()) return false;
        // Keep the tail that a match could still start in.
        const std::size_t keep = needle.size() - 1;
        std::memmove(window.data(), window.data() + n - keep, keep);
        n = keep;
      }
    }
    return true;
  });
  return !searched || found();
}

// Walks the text left to right; containers are tracked on a fixed stack of kMaxDepth.
class Scanner {
 public:
  // Trims `text` to the members named in `keys` (found in `found`).
  Scanner(std::span<char> text, std::span<const std::string_view> keys, std::span<MemberText> found)
      : text_(text), view_(text.data(), text.size()), keys_(keys), found_(found), trim_(true) {}
  // Only reads `text`, looking for `needle` in its decoded strings.
  Scanner(std::string_view text, std::string_view needle) : view_(text), needle_(needle) {}

  bool needle_found() const { return needle_found_; }

  Scan run() {
    std::fill(found_.begin(), found_.end(), MemberText{});
    if (!simdjson::validate_utf8(view_.data(), view_.size())) return Scan::invalid;
    skip_space();
    root_object_ = peek() == '{';
    enum class Next { kValue, kKey, kAfterValue };
    Next next = Next::kValue;
    for (;;) {
      switch (next) {
        case Next::kValue: {
          ++values_;
          const int c = peek();
          if (c == '{' || c == '[') {
            if (depth_ == kMaxDepth) return Scan::invalid;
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
          if (!scalar()) return Scan::invalid;
          next = Next::kAfterValue;
          break;
        }
        case Next::kKey: {
          if (peek() != '"') return Scan::invalid;
          const std::size_t key = pos_;
          if (!string()) return Scan::invalid;
          if (trim_ && in_root()) {
            member_ = MemberText{key, 0, 0, 0};
            member_index_ = wanted(view_.substr(key + 1, pos_ - key - 2));
          }
          skip_space();
          if (peek() != ':') return Scan::invalid;
          ++pos_;
          skip_space();
          if (trim_ && in_root()) {
            member_.begin = pos_;
            member_values_ = values_;
          }
          next = Next::kValue;
          break;
        }
        case Next::kAfterValue: {
          if (trim_ && in_root() && member_.begin != 0) end_member();
          skip_space();
          if (depth_ == 0) {
            if (pos_ != view_.size()) return Scan::invalid;
            if (!root_object_) return Scan::not_object;
            if (trim_) fix_commas(text_, found_);
            return Scan::object;
          }
          const char open = open_[depth_ - 1];
          const int c = peek();
          if (c == ',') {
            if (trim_ && in_root()) text_[pos_] = ' ';  // put back between kept members
            ++pos_;
            skip_space();
            next = open == '{' ? Next::kKey : Next::kValue;
          } else if (c == (open == '{' ? '}' : ']')) {
            ++pos_;
            --depth_;
          } else {
            return Scan::invalid;
          }
          break;
        }
      }
    }
  }

  // Writes a comma after every kept member but the last, and none after the last.
  static void fix_commas(std::span<char> text, std::span<MemberText> found) {
    std::array<const MemberText*, 64> kept{};
    std::size_t n = 0;
    for (const MemberText& m : found) {
      if (m.present() && n < kept.size()) kept[n++] = &m;
    }
    std::sort(kept.begin(), kept.begin() + static_cast<std::ptrdiff_t>(n),
              [](const MemberText* a, const MemberText* b) { return a->key < b->key; });
    for (std::size_t i = 0; i < n; ++i) {
      char& after = text[kept[i]->end];
      if (i + 1 < n) {
        after = ',';
      } else if (after == ',') {
        after = ' ';
      }
    }
  }

  static void blank(std::span<char> text, std::size_t from, std::size_t to) {
    std::memset(text.data() + from, ' ', to - from);
  }

 private:
  bool in_root() const { return root_object_ && depth_ == 1; }

  int peek() const { return pos_ < view_.size() ? static_cast<unsigned char>(view_[pos_]) : -1; }

  void skip_space() { detail::skip_space(view_, pos_); }

  std::size_t wanted(std::string_view raw) const {
    std::array<char, kLongestKey> buffer{};
    const std::optional<std::string_view> key = decode_key(raw, buffer);
    if (!key) return kNone;
    for (std::size_t i = 0; i < keys_.size(); ++i) {
      if (keys_[i] == *key) return i;
    }
    return kNone;
  }

  void end_member() {
    member_.end = pos_;
    member_.values = values_ - member_values_;
    if (member_index_ == kNone) {
      blank(text_, member_.key, member_.end);
    } else {
      MemberText& slot = found_[member_index_];
      if (slot.present()) blank(text_, slot.key, slot.end);  // the last duplicate wins
      slot = member_;
    }
    member_.begin = 0;
  }

  bool scalar() {
    const int c = peek();
    if (c == '"') return string();
    if (c == '-' || detail::is_digit(c)) {
      detail::NumberText n;
      return detail::read_number(view_, pos_, n);
    }
    return detail::skip_literal(view_, pos_);
  }

  // A string with its escapes checked: simple escapes, \u with four hex digits, and a
  // high surrogate only as the first half of an escaped pair.
  bool string() {
    const std::size_t start = ++pos_;
    bool escaped = false;
    for (;;) {
      pos_ = string_stop(view_, pos_);
      const int c = peek();
      if (c == '"') {
        if (escaped && !needle_.empty() && !needle_found_) {
          needle_found_ = decoded_holds(view_.substr(start, pos_ - start), needle_);
        }
        ++pos_;
        return true;
      }
      if (c != '\\') return false;  // the end of the text, or a control character
      escaped = true;
      const int e = pos_ + 1 < view_.size() ? static_cast<unsigned char>(view_[pos_ + 1]) : -1;
      if (e != 'u') {
        if (e <= 0 || std::strchr("\"\\/bfnrt", e) == nullptr) return false;
        pos_ += 2;
        continue;
      }
      const std::optional<std::uint32_t> cp = hex4(view_, pos_ + 2);
      if (!cp || (*cp >= 0xDC00 && *cp <= 0xDFFF)) return false;
      pos_ += 6;
      if (*cp >= 0xD800 && *cp <= 0xDBFF) {
        if (view_.substr(pos_, 2) != "\\u") return false;
        const std::optional<std::uint32_t> low = hex4(view_, pos_ + 2);
        if (!low || *low < 0xDC00 || *low > 0xDFFF) return false;
        pos_ += 6;
      }
    }
  }

  std::span<char> text_;
  std::string_view view_;
  std::span<const std::string_view> keys_;
  std::span<MemberText> found_;
  std::size_t pos_ = 0;
  std::size_t values_ = 0;
  bool root_object_ = false;
  std::array<char, kMaxDepth> open_{};
  std::size_t depth_ = 0;
  bool trim_ = false;
  std::string_view needle_;
  bool needle_found_ = false;
  MemberText member_;  // the top-level member being read (begin 0: none)
  std::size_t member_index_ = kNone;
  std::size_t member_values_ = 0;
};

}  // namespace

Scan scan_members(std::span<char> text, std::span<const std::string_view> keys,
                  std::span<MemberText> found) {
  return Scanner(text, keys, found).run();
}

bool decoded_texts_hold(std::string_view text, std::string_view needle) {
  if (needle.empty() || needle.size() > kMaxNeedle) return false;
  Scanner scanner(text, needle);
  return scanner.run() != Scan::invalid && scanner.needle_found();
}

void drop_member(std::span<char> text, std::span<MemberText> found, std::size_t index) {
  MemberText& m = found[index];
  if (!m.present()) return;
  Scanner::blank(text, m.key, m.end);
  if (text[m.end] == ',') text[m.end] = ' ';  // a comma fix_commas wrote
  m = MemberText{};
  Scanner::fix_commas(text, found);
}

}  // namespace json
