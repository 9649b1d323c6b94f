// Strict JSON reading for protocol lines.
//
// Frame lines of tens of megabytes are read with simdjson; the few texts whose numbers
// simdjson reads differently from our rules ("-0", integers beyond 64 bits, exponents out
// of range) are read with an exact slower reader and handed over in an equivalent form, so
// callers see one kind of tree either way. Rules:
//  - an unsigned integer is a number of digits only, 0 to 2^64-1 ("-0", "1.0", "1e0" and
//    2^64 are valid JSON but not unsigned);
//  - a key that occurs twice keeps its last value;
//  - texts nested deeper than kMaxDepth arrays/objects are refused, so no input can
//    exhaust the stack.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <simdjson.h>
#include <nlohmann/json.hpp>

namespace json {

using Element = simdjson::dom::element;

inline constexpr std::size_t kMaxDepth = 128;
// Readable bytes a caller may promise after the text to spare the reader a copy.
inline constexpr std::size_t kPadding = simdjson::SIMDJSON_PADDING;

// Reads one JSON text at a time; owns the parse buffers, which are reused. The root of the
// last successful read stays valid until the next read or the reader's destruction.
class Reader {
 public:
  Reader();
  ~Reader();
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;

  // Returns false when `text` is not exactly one valid JSON text (UTF-8 included) or is
  // nested too deep. With `padded`, kPadding bytes after the text are readable.
  bool read(std::string_view text, Element& root, bool padded = false);

  // Releases the parse buffers (they grow back on the next read).
  void release();
  // Overwrites the parse buffers' copies of the text and its strings with zeros, then
  // releases them (the text held a secret).
  void wipe();

 private:
  bool prepare(std::size_t max_depth, std::size_t size);  // sets the parser's depth limit

  simdjson::dom::parser parser_;
  std::string exact_form_;  // the re-written text of the last slow-path read
};

// An element of a read tree, or nothing (an absent key). Absent and JSON null both read as
// null; lookups in a value that is not an object give absent.
class Node {
 public:
  Node() = default;
  explicit Node(Element e) : element_(e), present_(true) {}

  bool present() const { return present_; }
  Element element() const { return element_; }

  // The value of `key` (last duplicate wins), or absent.
  Node operator[](std::string_view key) const {
    Node found;
    if (!is_object()) return found;
    // A named copy: iterating the temporary result directly would dangle.
    const simdjson::dom::object object = element_.get_object().value_unsafe();
    for (auto field : object) {
      if (field.key == key) found = Node(field.value);
    }
    return found;
  }

  bool is_null() const { return !present_ || element_.is_null(); }
  bool is_object() const { return present_ && element_.is_object(); }
  bool is_array() const { return present_ && element_.is_array(); }
  bool is_text() const { return present_ && element_.is_string(); }
  bool is_true() const {
    return present_ && element_.is_bool() && element_.get_bool().value_unsafe();
  }

  std::optional<bool> as_bool() const {
    if (!present_ || !element_.is_bool()) return std::nullopt;
    return element_.get_bool().value_unsafe();
  }
  std::optional<std::string_view> as_text() const {
    if (!is_text()) return std::nullopt;
    return element_.get_string().value_unsafe();
  }
  // Digits only, 0 to 2^64-1.
  std::optional<std::uint64_t> as_unsigned() const {
    if (!present_) return std::nullopt;
    switch (element_.type()) {
      case simdjson::dom::element_type::UINT64:
        return element_.get_uint64().value_unsafe();
      case simdjson::dom::element_type::INT64: {
        const std::int64_t v = element_.get_int64().value_unsafe();
        if (v < 0) return std::nullopt;
        return static_cast<std::uint64_t>(v);
      }
      default:
        return std::nullopt;
    }
  }
  // The array, or nothing when this is not an array.
  std::optional<simdjson::dom::array> as_array() const {
    if (!is_array()) return std::nullopt;
    return element_.get_array().value_unsafe();
  }

 private:
  Element element_;
  bool present_ = false;
};

// An owned copy of a read value (objects keyed in byte order, last duplicate wins;
// non-negative integers unsigned, negative integers signed, other numbers double).
nlohmann::json to_value(Element e);

// Reads one JSON text into an owned value with the same rules as Reader.
std::optional<nlohmann::json> read_value(std::string_view text);
// read_value for a text that holds a secret: no copy the reader makes of it outlives the
// call unwiped. The value's own strings are the caller's to wipe.
std::optional<nlohmann::json> read_secret_value(std::string_view text);

}  // namespace json
