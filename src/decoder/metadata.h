// The metadata text the decoder library hands the viewer for an accepted frame: one
// compact JSON object with its twenty keys in ascending byte order.
#pragma once

#include <optional>
#include <string>

#include "decoder/frame.h"

namespace decoder {

// Replaces `out` with the metadata of `frame`; `lane` is the frame's lane token.
void write_metadata(const Frame& frame, const std::optional<std::string>& lane, std::string& out);

}  // namespace decoder
