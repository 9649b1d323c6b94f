// The slow path of json::Reader: re-writes a JSON text whose numbers simdjson would read
// differently from our rules into an equivalent text that simdjson reads our way.
//
// Every number that is not an unsigned integer (0 to 2^64-1, digits only) and not a
// negative integer within 64 bits is written as a double in exponent form: "-0" becomes
// -0e+00, 2^64 its nearest double, exponents beyond the double range the largest finite
// double (or zero when too small). Everything else is copied byte for byte. Structure and
// nesting (at most kMaxDepth arrays/objects) are checked here without recursion; the
// contents of strings are left for simdjson to check when it reads the result.
#pragma once

#include <string>
#include <string_view>

namespace json::detail {

// Fills `out` with the re-written form of `text`. Returns false when `text` is not one JSON
// text (strings apart) or is nested deeper than kMaxDepth.
bool write_exact_form(std::string_view text, std::string& out);

}  // namespace json::detail
