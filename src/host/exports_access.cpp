// The host library's entries for logging in to a LAN share: host_access and
// host_relay_status. Replies are NUL-terminated UTF-8 JSON, handed back to host_free.
#include <openssl/crypto.h>

#include <cstdint>
#include <string>

#include "host/entry_reply.h"
#include "host/host_replies.h"
#include "host/lan_access.h"
#include "host/local_share.h"

// 0xFFFFFFFF: the access state; 0: a new one-time password (LAN); a device ID: a new
// one-time password for the relay. The reply to an issue carries the password.
ORVIX_HOST_API char* host_access(std::uint32_t arg) noexcept {
  const auto state = host::LocalShare::instance().access(arg);
  if (!state) return host::entryReply(host::failureReply(state.error()));
  std::string text = host::accessReply(state.value());
  char* copy = host::entryReply(text);
  OPENSSL_cleanse(text.data(), text.size());
  return copy;
}

// 0 LAN only, 1 connecting, 2 online, 3 paired.
ORVIX_HOST_API std::int32_t host_relay_status() noexcept {
  return host::LocalShare::instance().relayStatus();
}
