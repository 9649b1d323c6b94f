// What the host library's C entries share: the export attribute, and the reply of a text
// entry, a malloc'ed NUL-terminated copy of its JSON that the caller hands to host_free.
#pragma once

#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "host/host_replies.h"
#include "host/local_share.h"

#define ORVIX_HOST_API extern "C" __attribute__((visibility("default")))

namespace host {

// The reply for `text`; null when no memory is left.
inline char* entryReply(std::string_view text) {
  auto* copy = static_cast<char*>(std::malloc(text.size() + 1));
  if (copy == nullptr) return nullptr;
  std::memcpy(copy, text.data(), text.size());
  copy[text.size()] = '\0';
  return copy;
}

// {"ok":true,"uri":...} for a started share, or its failure.
inline char* startedReply(const result::Result<std::string, ShareError>& share) {
  if (!share) return entryReply(failureReply(share.error()));
  return entryReply(uriReply(share.value()));
}

}  // namespace host
