// The rule for clipboard text that crosses between this PC and a viewer, in either
// direction: plain text of 1 to 2048 characters (UTF-16 code units, as the viewers count
// them) and at most 2048 UTF-8 bytes, valid UTF-8 without NUL, and never holding an
// invitation or browser link ("orvix://", "orvix+tls://", "orvix+relay://", "orvix+ai://",
// "orvix+file://" or "#web=", in any case). Keeps invitations and their secrets on the PC
// where they were copied. A pure function.
#pragma once

#include <string_view>

namespace host {

bool crossingClipText(std::string_view utf8);

}  // namespace host
