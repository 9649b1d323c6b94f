// The top-level keys of a frame message that Decoder::decode_frame reads. It ignores every
// other key, so a caller may drop the others before decoding (see json::scan_members).
#pragma once

#include <array>
#include <string_view>

namespace decoder {

inline constexpr std::array<std::string_view, 20> kMessageKeys = {
    "ok",       "video",     "window",    "controls",     "control_delta", "desktop",   "control",
    "instant",  "ime",       "clipboard", "copyOut",      "soundModes",    "inputOk",   "copied",
    "clipText", "inputLane", "cursor",    "displayModes", "audio",         "audioDelta"};

}  // namespace decoder
