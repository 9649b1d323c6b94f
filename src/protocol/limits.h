// Sizes that the wire protocols fix: every reader and writer of a protocol line takes its
// limit from here, so client, host and decoder can never disagree.
#pragma once

#include <cstddef>

namespace protocol {

// A frame message: the decoder's input limit; a viewer reply line before its line feed; an
// AI session reply line with its line feed.
inline constexpr std::size_t kMaxFrameMessageBytes = 41'943'040;

// A viewer session request line (frame request or input lane request), line feed included.
inline constexpr std::size_t kMaxViewerRequestBytes = 4096;
// An input lane reply line.
inline constexpr std::size_t kMaxLaneReplyBytes = 512;
// A reply the viewer reads as JSON itself instead of handing it to the decoder.
inline constexpr std::size_t kMaxShortReplyBytes = 1024;
// The relay's reply to the upgrade request, headers included.
inline constexpr std::size_t kMaxRelayUpgradeBytes = 4096;
// The one reply line of a password login.
inline constexpr std::size_t kMaxLoginReplyBytes = 1024;

// An AI invitation line, line feed included.
inline constexpr std::size_t kMaxInvitationLineBytes = 256;

// The controls one frame may describe.
inline constexpr std::size_t kMaxControls = 512;

}  // namespace protocol
