// Structural equality of JSON values as the protocol compares them: same type and same
// content; strings byte for byte, arrays in order, objects by keys and values, and numbers
// only when they are of the same kind (unsigned, negative or floating) and equal.
#pragma once

#include <nlohmann/json.hpp>

namespace json {

bool same(const nlohmann::json& a, const nlohmann::json& b);

}  // namespace json
