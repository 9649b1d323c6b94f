#include "json/reader.h"

#include <algorithm>
#include <cstring>

#include "json/exact_form.h"

namespace json {
namespace {

// simdjson counts a scalar (or a non-empty container) as one level below its container
// and an empty container as none, so its depth is ours or ours + 1. With kMaxDepth it
// never accepts a text deeper than ours, but refuses some of exactly kMaxDepth; those
// go to the exact path, which checks our depth itself and then lets simdjson read with
// one level more.
constexpr std::size_t kFastDepth = kMaxDepth;
constexpr std::size_t kExactDepth = kMaxDepth + 1;

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Whether the text may hold the number "-0" (simdjson reads it as the integer 0): a '-'
// that starts a value (after '[', ',', ':' or at the start) followed by a lone '0'. Strings
// can still give false alarms, which only cost the slow path.
bool may_hold_negative_zero(std::string_view text) {
  const char* const begin = text.data();
  const char* const end = begin + text.size();
  const char* p = begin;
  while (p < end) {
    const void* found = std::memchr(p, '-', static_cast<std::size_t>(end - p));
    if (found == nullptr) return false;
    const char* const minus = static_cast<const char*>(found);
    p = minus + 1;
    if (p == end || *p != '0') continue;
    const char after = p + 1 < end ? p[1] : ' ';
    if (after == '.' || after == 'e' || after == 'E' || (after >= '0' && after <= '9')) continue;
    const char* before = minus;
    while (before > begin && is_space(before[-1])) --before;
    if (before == begin || before[-1] == '[' || before[-1] == ',' || before[-1] == ':') return true;
  }
  return false;
}

}  // namespace

Reader::Reader() = default;
Reader::~Reader() = default;

bool Reader::prepare(std::size_t max_depth, std::size_t size) {
  // Capacity grows inside parse(); only the depth limit has to be set here (a parser
  // without buffers reports simdjson's default depth).
  if (parser_.max_depth() == max_depth) return true;
  const std::size_t capacity = std::max({parser_.capacity(), size, std::size_t{64}});
  return parser_.allocate(capacity, max_depth) == simdjson::SUCCESS;
}

bool Reader::read(std::string_view text, Element& root, bool padded) {
  if (text.empty() || !prepare(kFastDepth, text.size())) return false;
  const simdjson::error_code error = parser_.parse(text.data(), text.size(), !padded).get(root);
  if (error == simdjson::SUCCESS) {
    if (!may_hold_negative_zero(text)) return true;
  } else if (error != simdjson::NUMBER_ERROR && error != simdjson::DEPTH_ERROR) {
    return false;
  }
  // Slow path: numbers simdjson reads otherwise, or nesting close to the limit.
  if (!detail::write_exact_form(text, exact_form_)) return false;
  exact_form_.reserve(exact_form_.size() + kPadding);
  if (!prepare(kExactDepth, exact_form_.size())) return false;
  return parser_.parse(exact_form_.data(), exact_form_.size(), false).get(root) ==
         simdjson::SUCCESS;
}

void Reader::wipe() {
  // The strings buffer is sized for the document's capacity as simdjson sizes it.
  if (parser_.doc.string_buf) {
    explicit_bzero(parser_.doc.string_buf.get(), 5 * parser_.doc.capacity() / 3 + kPadding);
  }
  explicit_bzero(exact_form_.data(), exact_form_.capacity());
  release();
}

void Reader::release() {
  parser_ = simdjson::dom::parser{};
  std::string().swap(exact_form_);
}

nlohmann::json to_value(Element e) {
  using simdjson::dom::element_type;
  switch (e.type()) {
    case element_type::ARRAY: {
      nlohmann::json array = nlohmann::json::array();
      const simdjson::dom::array items = e.get_array().value_unsafe();
      for (Element item : items) array.push_back(to_value(item));
      return array;
    }
    case element_type::OBJECT: {
      nlohmann::json object = nlohmann::json::object();
      auto& fields = object.get_ref<nlohmann::json::object_t&>();
      const simdjson::dom::object members = e.get_object().value_unsafe();
      for (auto field : members) {
        fields.insert_or_assign(std::string(field.key), to_value(field.value));  // last wins
      }
      return object;
    }
    case element_type::INT64: {
      const std::int64_t v = e.get_int64().value_unsafe();
      if (v >= 0) return nlohmann::json(static_cast<std::uint64_t>(v));
      return nlohmann::json(v);
    }
    case element_type::UINT64:
      return nlohmann::json(e.get_uint64().value_unsafe());
    case element_type::DOUBLE:
      return nlohmann::json(e.get_double().value_unsafe());
    case element_type::STRING:
      return nlohmann::json(std::string(e.get_string().value_unsafe()));
    case element_type::BOOL:
      return nlohmann::json(e.get_bool().value_unsafe());
    case element_type::NULL_VALUE:
      break;
  }
  return nlohmann::json(nullptr);
}

std::optional<nlohmann::json> read_value(std::string_view text) {
  try {
    Reader reader;
    Element root;
    if (!reader.read(text, root)) return std::nullopt;
    return to_value(root);
  } catch (...) {
    return std::nullopt;
  }
}

std::optional<nlohmann::json> read_secret_value(std::string_view text) {
  // Padded here, so the parser makes no padded copy of its own.
  std::string padded;
  padded.reserve(text.size() + kPadding);
  padded.assign(text);
  padded.append(kPadding, ' ');
  std::optional<nlohmann::json> value;
  Reader reader;
  try {
    Element root;
    if (reader.read(std::string_view(padded.data(), text.size()), root, true)) {
      value = to_value(root);
    }
  } catch (...) {
    value.reset();
  }
  reader.wipe();
  explicit_bzero(padded.data(), padded.size());
  return value;
}

}  // namespace json
