// Faults the synthetic sharing host can inject, one per request (ShareFault) or one per
// relay dial (RelayFault), so viewer tests can meet every failure a real host or relay
// might cause.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

namespace standin {

struct ShareFault {
  enum class Kind {
    none,            // the normal reply (after `delay`)
    error,           // {"error": code, "ok": false}
    raw,             // `bytes` written exactly as given (a stream reply needs its own line
                     // feed); over HTTP they are the body of a 200 response
    merge,           // the normal reply with the keys of `extra` set in it
    corrupt_digest,  // a frame whose digest does not match its picture
    padded,          // the normal reply padded (a "pad" key) to `size` bytes before its line feed
    oversized_line,  // the normal reply padded one byte over the client's limit (frame
                     // 41,943,040 bytes, lane 512, login 1023), then its line feed
    cut_line,        // the first half of the normal reply, no line feed, then the connection closes
    trailing_bytes,  // the normal reply, its line feed and more bytes at once
    close,           // the connection closes without a reply
    silence,         // no reply at all; the connection stays open until the client closes it
    http_status,     // HTTP only: an empty response with `status` (redirects point to "/frame")
  };

  Kind kind = Kind::none;
  std::string code;                          // error
  std::shared_ptr<const std::string> bytes;  // raw
  nlohmann::json extra;                      // merge
  std::size_t size = 0;                      // padded
  int status = 0;                            // http_status
  std::chrono::milliseconds delay{0};        // wait before replying (any kind)

  static ShareFault of(Kind kind) {
    ShareFault f;
    f.kind = kind;
    return f;
  }
  static ShareFault error(std::string code) {
    ShareFault f = of(Kind::error);
    f.code = std::move(code);
    return f;
  }
  static ShareFault raw(std::string bytes) {
    ShareFault f = of(Kind::raw);
    f.bytes = std::make_shared<const std::string>(std::move(bytes));
    return f;
  }
  static ShareFault merge(nlohmann::json extra) {
    ShareFault f = of(Kind::merge);
    f.extra = std::move(extra);
    return f;
  }
  static ShareFault padded(std::size_t size) {
    ShareFault f = of(Kind::padded);
    f.size = size;
    return f;
  }
  static ShareFault http_status(int status) {
    ShareFault f = of(Kind::http_status);
    f.status = status;
    return f;
  }
  static ShareFault delayed(std::chrono::milliseconds delay) {
    ShareFault f;
    f.delay = delay;
    return f;
  }
};

struct RelayFault {
  enum class Kind {
    none,
    upgrade_reply,   // `bytes` in place of the status-101 reply; the exchange then goes on
    join_reply,      // `bytes` in place of "OK\n"; the exchange then goes on
    silent_upgrade,  // no answer to the upgrade request until the client closes
    silent_join,     // the 101 reply, then no answer to the join line until the client closes
    close_upgrade,   // the connection closes once the upgrade request is read
    close_join,      // the connection closes once the join line is read
    no_alpn,         // the TLS handshake after "OK" selects no application protocol
    no_tls,          // after "OK", the client's first TLS bytes are answered with `bytes`
                     // (none: nothing) and the connection closes
  };

  Kind kind = Kind::none;
  std::string bytes;

  static RelayFault of(Kind kind, std::string bytes = {}) {
    return RelayFault{kind, std::move(bytes)};
  }
};

}  // namespace standin
