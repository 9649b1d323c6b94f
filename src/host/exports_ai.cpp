// host_start_ai: an AI share of one window (host/ai_share.h) in place of any other share.
#include <cstdint>
#include <string>

#include "host/ai_share.h"
#include "host/entry_reply.h"

// The window `xid` for one AI agent on `ipv4` (first octet most significant) for 15
// minutes; flags 1: the agent may invoke controls and set texts. {"ok":true,"uri":...}
// with the "orvix+ai://" invitation, or the failure's code.
ORVIX_HOST_API char* host_start_ai(std::uint32_t xid, std::uint32_t ipv4,
                                   std::uint32_t flags) noexcept {
  auto share = host::AiShare::open(xid, ipv4, (flags & 1) != 0);
  if (!share) return host::entryReply(host::failureReply(share.error()));
  return host::startedReply(host::LocalShare::instance().startAi(std::move(share.value())));
}
