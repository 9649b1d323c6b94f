// Internal to the synthetic sharing host (share_host*.cpp): the per-connection frame state,
// a connection's stream and closer, and the small reply helpers the handlers share.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "host/viewer_requests.h"
#include "net/channel.h"
#include "protocol/limits.h"
#include "standin/frame_encoder.h"
#include "standin/share_host.h"

namespace standin {

// What one receiver holds: the base of its next frame and what its last frame granted.
struct ShareHost::FrameSession {
  FrameEncoder encoder;
  ::host::requests::FrameContext context;
  std::string title;
  std::uint64_t xid = 0;
  DigestKind digest = DigestKind::blake3;
};

// A connection's byte stream and the way to end it.
struct ShareHost::Link {
  net::Channel& channel;
  std::function<void()> close;
};

namespace share {

inline constexpr std::size_t kRequestLineLimit = protocol::kMaxViewerRequestBytes;
inline constexpr std::size_t kFrameReplyLimit = protocol::kMaxFrameMessageBytes;  // before LF
inline constexpr std::size_t kLaneReplyLimit = protocol::kMaxLaneReplyBytes;
inline constexpr std::size_t kLoginReplyLimit = 1023;

std::string error_reply(std::string_view code);
// Writes every byte; false when the peer has gone.
bool send(net::Channel& channel, std::string_view bytes);
// `reply` (a JSON object text) with a "pad" key that makes it exactly `size` bytes; as it
// was when it is already too long for that.
std::string pad_to(std::string reply, std::size_t size);
// Two hex texts equal without regard to letter case.
bool same_hex(std::string_view a, std::string_view b);
std::string random_hex(std::size_t bytes);

}  // namespace share
}  // namespace standin
