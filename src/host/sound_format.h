// The sound a share sends and the viewer's player plays: 16-bit signed little-endian
// samples, 48,000 a second, one channel. A frame carries at most 2,880 samples (60 ms),
// more than the slowest pacing of the viewer's requests, as "audioDelta" (a zlib stream of
// sample differences) or, when that would be larger, as plain "audio".
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace host {

inline constexpr unsigned kSoundRate = 48000;
inline constexpr unsigned kSoundChannels = 1;
inline constexpr std::size_t kMaxFrameSamples = 2880;

// The frame members for `samples` (at most kMaxFrameSamples; the rest is left out):
// "audioDelta":"…" or "audio":"…"; "audio":"" for none.
std::string soundMember(std::span<const std::int16_t> samples);

}  // namespace host
