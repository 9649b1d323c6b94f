// host_start_ai: an AI share of one window (host/ai_share.h) in place of any other share.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/ai_share.h"
#include "host/host_replies.h"
#include "host/local_share.h"

namespace {

char* aiReply(const std::string& text) {
  auto* copy = static_cast<char*>(std::malloc(text.size() + 1));
  if (copy == nullptr) return nullptr;
  std::memcpy(copy, text.c_str(), text.size() + 1);
  return copy;
}

}  // namespace

// The window `xid` for one AI agent on `ipv4` (first octet most significant) for 15
// minutes; flags 1: the agent may invoke controls and set texts. {"ok":true,"uri":...}
// with the "orvix+ai://" invitation, or the failure's code.
extern "C" __attribute__((visibility("default"))) char* host_start_ai(
    std::uint32_t xid, std::uint32_t ipv4, std::uint32_t flags) noexcept {
  auto share = host::AiShare::open(xid, ipv4, (flags & 1) != 0);
  if (!share) return aiReply(host::failureReply(host::code(share.error())));
  const auto started = host::LocalShare::instance().startAi(std::move(share.value()));
  if (!started) return aiReply(host::failureReply(host::code(started.error())));
  return aiReply(host::uriReply(started.value()));
}
