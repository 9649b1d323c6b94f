// Trimming one long JSON object to the members a reader wants, in place and without
// building any of it.
//
// A reply line of tens of megabytes may hold members nobody reads; parsing them into a tree
// would cost many times their size. scan_members checks the whole text by Reader's rules
// (syntax, UTF-8, string escapes, nesting of at most kMaxDepth) with memory that does not
// grow with the text, finds the wanted top-level members and turns every other member
// into white space, so that the text stays one JSON text equal to the object restricted
// to the wanted members. Reading it afterwards costs what those members hold.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace json {

// Where one top-level member stands in the text. Absent when `values` is 0.
struct MemberText {
  std::size_t key = 0;     // offset of the key's opening quote
  std::size_t begin = 0;   // offset of the value's first byte
  std::size_t end = 0;     // one past the value's last byte
  std::size_t values = 0;  // JSON values in the value, itself included

  bool present() const { return values != 0; }
  // The value's raw text.
  std::string_view in(std::string_view text) const { return text.substr(begin, end - begin); }
};

enum class Scan {
  invalid,     // not exactly one JSON text by Reader's rules; the text may be partly trimmed
  not_object,  // valid, but not an object; the text is unchanged
  object,      // valid object, trimmed to the wanted members
};

// found[i] receives the last member whose key, escapes decoded, equals keys[i] (a key that
// occurs twice keeps its last value, as Reader has it); every other member, earlier
// duplicates included, becomes white space with its comma. `found` has keys.size()
// entries, at most 64.
Scan scan_members(std::span<char> text, std::span<const std::string_view> keys,
                  std::span<MemberText> found);

// Whether `text` is one JSON text by Reader's rules one of whose strings (keys included)
// holds `needle` (1 to 1024 bytes) once its escapes are decoded. Only strings with escapes
// are decoded (a caller searches the raw text for the rest); memory does not grow with the
// text.
bool decoded_texts_hold(std::string_view text, std::string_view needle);

// Turns found[index] into white space as well (with its comma) and marks it absent.
void drop_member(std::span<char> text, std::span<MemberText> found, std::size_t index);

}  // namespace json
