// The user's message for a failed share step or settings save: which failure it was, as
// the sharing screens tell them apart, and the one sentence each kind gets.
#pragma once

#include <string>
#include <utility>

#include <QString>

namespace sharing {

// A failure of a host call as the message table reads it: a library or entry that cannot
// be loaded (`load`), a refusal by the host with its code (`host`), a reply that cannot be
// read (`format`), or an address text that is no IP address (`address`). It has the shape
// of the host-request layer's failure, so that one can stand in for it.
struct ShareFault {
  enum class Kind { load, host, format, address };
  Kind kind = Kind::host;
  std::string code = "host_error";  // the host's code for `host`; what failed otherwise

  static ShareFault host(std::string code) { return {Kind::host, std::move(code)}; }
};

// The message for `failure` of a step that used TCP `port`.
QString shareFailure(const ShareFault& failure, int port);

}  // namespace sharing
