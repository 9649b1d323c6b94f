// Canonical JSON writing: compact, object keys in ascending byte order at every level,
// integers in decimal, other numbers in their shortest form that reads back to the same
// value, and only '"', '\\' and characters below 0x20 escaped (\b \t \n \f \r by their
// short escapes, the rest as \u00xx); other text, non-ASCII included, is written as is.
#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace json {

// Appends the canonical form of `value` to `out`.
void write(const nlohmann::json& value, std::string& out);
std::string write(const nlohmann::json& value);

// Appends `text` as a quoted, escaped JSON string.
void write_text(std::string_view text, std::string& out);

}  // namespace json
