// The shape a protocol line's JSON must have beyond being valid: one compact object (no
// white space outside texts) in which no object holds a key twice. Used by the sharing
// side to refuse requests that a lenient parser would let through.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace host {

// The keys of the top-level object in the order written (raw, as between the quotes), or
// nothing when `text` is not a compact object without repeated keys. Does not check the
// JSON otherwise: parse it as well.
std::optional<std::vector<std::string>> compact_object_keys(std::string_view text);

}  // namespace host
