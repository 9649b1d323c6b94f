// The host library's entries for logging in to a LAN share: host_access and
// host_relay_status. Replies are NUL-terminated UTF-8 JSON, handed back to host_free.
#include <openssl/crypto.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "host/host_replies.h"
#include "host/lan_access.h"
#include "host/local_share.h"

#define ORVIX_HOST_API extern "C" __attribute__((visibility("default")))

// 0xFFFFFFFF: the access state; 0: a new one-time password (LAN); a device ID: a new
// one-time password for the relay. The reply to an issue carries the password.
ORVIX_HOST_API char* host_access(std::uint32_t arg) noexcept {
  const auto state = host::LocalShare::instance().access(arg);
  if (!state) return ::strdup(host::failureReply(host::code(state.error())).c_str());
  std::string text = host::accessReply(state.value());
  char* copy = ::strdup(text.c_str());
  OPENSSL_cleanse(text.data(), text.size());
  return copy;
}

// 0 LAN only, 1 connecting, 2 online, 3 paired.
ORVIX_HOST_API std::int32_t host_relay_status() noexcept {
  return host::LocalShare::instance().relayStatus();
}
