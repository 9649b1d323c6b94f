// The user's message for a failed share step or settings save: which failure it was, as
// the sharing screens tell them apart, and the one sentence each kind gets.
#pragma once

#include <string>

#include <QString>

namespace sharing {

// A failure of a host call as the message table reads it. The host-request layer's
// failures map onto it: a library or entry that cannot be loaded is `load`, a host error
// with its code is `host`, an address text that is no IP address is `badAddress`, and
// anything else (a malformed reply, say) is `other`.
struct ShareFault {
  enum class Kind { load, badAddress, host, other };
  Kind kind = Kind::other;
  std::string code;  // the host error's code; empty for the other kinds

  static ShareFault host(std::string code) { return {Kind::host, std::move(code)}; }
};

// The message for `failure` of a step that used TCP `port`.
QString shareFailure(const ShareFault& failure, int port);

}  // namespace sharing
