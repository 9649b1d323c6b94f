#include "agent/credential_scan.h"

#include <cstring>

namespace agent {
namespace {

// memmem: several times faster than a character-wise search on a long image line.
bool holds(std::string_view text, std::string_view token) {
  return ::memmem(text.data(), text.size(), token.data(), token.size()) != nullptr;
}

// Recursion follows the nesting only, which the reader bounds (json::kMaxDepth).
bool any_text_holds(json::Element e, std::string_view token) {
  using simdjson::dom::element_type;
  switch (e.type()) {
    case element_type::STRING:
      return holds(e.get_string().value_unsafe(), token);
    case element_type::ARRAY: {
      // Named copies: iterating the temporary results directly would dangle.
      const simdjson::dom::array items = e.get_array().value_unsafe();
      for (json::Element item : items) {
        if (any_text_holds(item, token)) return true;
      }
      return false;
    }
    case element_type::OBJECT: {
      const simdjson::dom::object fields = e.get_object().value_unsafe();
      for (auto field : fields) {
        if (holds(field.key, token) || any_text_holds(field.value, token)) return true;
      }
      return false;
    }
    default:
      return false;
  }
}

}  // namespace

bool carries_token(std::string_view line, std::string_view token, json::Reader& reader,
                   bool padded) {
  if (holds(line, token)) return true;
  // Without a backslash every text decodes to its own raw bytes, already searched.
  if (std::memchr(line.data(), '\\', line.size()) == nullptr) return false;
  json::Element root;
  if (!reader.read(line, root, padded)) return false;
  return any_text_holds(root, token);
}

}  // namespace agent
