// The host library's C entry points (liborvix_windows.so). Text entries return a
// NUL-terminated UTF-8 JSON object that the caller hands back to host_free exactly once.
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/host_replies.h"

namespace {

char* reply(const std::string& text) {
  auto* copy = static_cast<char*>(std::malloc(text.size() + 1));
  if (copy == nullptr) return nullptr;
  std::memcpy(copy, text.c_str(), text.size() + 1);
  return copy;
}

}  // namespace

#define ORVIX_HOST_API extern "C" __attribute__((visibility("default")))

ORVIX_HOST_API char* host_list() noexcept { return reply(host::windowsReply()); }

ORVIX_HOST_API char* host_monitors() noexcept { return reply(host::monitorsReply()); }

ORVIX_HOST_API char* host_addresses() noexcept { return reply(host::addressesReply()); }

ORVIX_HOST_API void host_free(char* text) noexcept { std::free(text); }
