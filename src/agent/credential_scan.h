// The guard that a host never sends the session token back: a reply line carries the token
// when its raw bytes hold it, or when any of its texts (keys and string values) holds it
// once their escapes are decoded ("\u0030" for "0", say).
#pragma once

#include <string_view>

namespace agent {

// Whether `line` carries `token` (a non-empty text). Only a line with an escape is read as
// JSON, without building it (a reply of 40 MiB costs no tree). A line that is not JSON has
// no texts to decode: its raw bytes decide.
bool carries_token(std::string_view line, std::string_view token);

}  // namespace agent
