// Text rules the agent's argument checks share.
#pragma once

#include <string_view>

namespace agent {

// True when `text` is empty or holds only Unicode white space (the White_Space property:
// tab to carriage return, space, U+0085, U+00A0, U+1680, U+2000 to U+200A, U+2028,
// U+2029, U+202F, U+205F, U+3000). `text` is valid UTF-8.
bool blank(std::string_view text);

}  // namespace agent
