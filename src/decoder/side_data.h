// Side data of an accepted frame message: capability flags, clipboard texts, the input
// lane token, cursor, display modes and sound samples. Nothing here can refuse a frame: a
// value that breaks its rule is dropped.
#pragma once

#include <optional>
#include <string>

#include "decoder/frame.h"
#include "json/reader.h"

namespace decoder {

// Fills the side-data fields of `frame` from the message root. `lane` becomes the
// accepted lane token, or empty; tokens are accepted only in viewer mode (!keep_pixels).
void read_side_data(json::Node root, bool keep_pixels, Frame& frame,
                    std::optional<std::string>& lane);

// The samples of "audio" / "audioDelta" under the sound rules, or nothing.
std::optional<std::vector<std::uint8_t>> audio_samples(json::Node audio, json::Node audio_delta);

}  // namespace decoder
