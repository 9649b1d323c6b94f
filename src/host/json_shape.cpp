#include "host/json_shape.h"

#include <set>

namespace host {

std::optional<std::vector<std::string>> compact_object_keys(std::string_view text) {
  struct Level {
    bool object = false;
    bool expecting_key = false;
    std::set<std::string_view> keys;
  };
  if (text.empty() || text.front() != '{') return std::nullopt;
  std::vector<Level> stack;
  std::vector<std::string> top_keys;
  bool in_text = false, escaped = false, is_key = false;
  std::size_t text_start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_text) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        in_text = false;
        if (is_key) {
          const std::string_view key = text.substr(text_start, i - text_start);
          if (!stack.back().keys.insert(key).second) return std::nullopt;
          if (stack.size() == 1) top_keys.emplace_back(key);
        }
      }
      continue;
    }
    if (stack.empty() && i > 0) return std::nullopt;  // something after the object
    switch (c) {
      case ' ':
      case '\t':
      case '\n':
      case '\r':
        return std::nullopt;
      case '{':
        stack.push_back(Level{true, true, {}});
        break;
      case '[':
        stack.push_back(Level{});
        break;
      case '}':
      case ']':
        if (stack.empty()) return std::nullopt;
        stack.pop_back();
        break;
      case ',':
        if (!stack.empty() && stack.back().object) stack.back().expecting_key = true;
        break;
      case ':':
        if (!stack.empty()) stack.back().expecting_key = false;
        break;
      case '"':
        in_text = true;
        is_key = !stack.empty() && stack.back().object && stack.back().expecting_key;
        text_start = i + 1;
        break;
      default:
        break;
    }
  }
  if (!stack.empty() || in_text) return std::nullopt;
  return top_keys;
}

}  // namespace host
