// Reading members of JSON objects the way the agent's operations do (an absent member, or
// any member of a value that is not an object, reads as null), and the refusal object.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

namespace agent {

// The member, or nullptr when `object` is not an object or lacks it.
inline const nlohmann::json* member(const nlohmann::json& object, const char* key) {
  if (!object.is_object()) return nullptr;
  const auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

// The member, or null.
inline const nlohmann::json& member_or_null(const nlohmann::json& object, const char* key) {
  static const nlohmann::json null_value;
  const nlohmann::json* v = member(object, key);
  return v ? *v : null_value;
}

// A whole number without sign, fraction or exponent (the reader gives such numbers the
// unsigned kind; a value built in code may hold them signed), or nothing.
inline std::optional<std::uint64_t> unsigned_value(const nlohmann::json* v) {
  if (!v) return std::nullopt;
  if (v->is_number_unsigned()) return v->get<std::uint64_t>();
  if (v->is_number_integer() && v->get<std::int64_t>() >= 0) {
    return static_cast<std::uint64_t>(v->get<std::int64_t>());
  }
  return std::nullopt;
}

inline bool is_true(const nlohmann::json* v) { return v && v->is_boolean() && v->get<bool>(); }

// The window object's "xid", or null when it has none.
inline nlohmann::json window_xid(const nlohmann::json& window) {
  return member_or_null(window, "xid");
}

// {"error": code, "ok": false}
inline nlohmann::json refusal(std::string_view code) { return {{"error", code}, {"ok", false}}; }

}  // namespace agent
