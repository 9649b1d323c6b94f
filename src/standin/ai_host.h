// A synthetic invited host for tests and benchmarks: serves the AI session protocol
// ("orvix-ai1", one JSON line per request and per reply) over TLS on 127.0.0.1 from a
// scripted window — a picture, a title and xid, and a small form of controls (a text
// field, a toggle, a button, a status label and a disabled button).
//
//  - "live" with base null sends a full frame; with the base of the connection's last
//    frame a patch (or "same") of what changed since, with a control delta when the list
//    changed; "controls_only" a controls-only snapshot. Every such reply has a fresh
//    "frame" id.
//  - "invoke" and "set_text" with the connection's current frame id change the window
//    (set_text fills a field's "value", invoke flips a toggle or relabels the status) and
//    repaint the control; a wrong or used id gives "expired_frame".
//  - Other ops give "outside_scope"; a request without the session token "invalid_token".
//    Requests are read as the AI share reads them (host/ai_requests.h).
//
// Faults queued with push() replace or delay the next replies, one fault per request.
// Every request line received is recorded byte for byte. Thread-safe; destroying the host
// closes its connections and joins its threads.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "host/ai_requests.h"
#include "standin/picture.h"
#include "standin/tls_server.h"

namespace standin {

// The window a scripted change may alter: its picture (a new size makes the next frame a
// full one), its control list, and its identity (a new xid or title is a new window).
struct AiScene {
  Picture& picture;
  nlohmann::json& controls;
  std::uint64_t& xid;
  std::string& title;
};

struct AiFault {
  enum class Kind {
    none,            // the normal reply (after `delay`)
    error,           // {"error": code, "ok": false}
    echo_token,      // a reply that carries the session token
    cut_line,        // part of a reply without a line feed, then the connection closes
    oversized_line,  // more than 41,943,040 bytes without a line feed, then close
    close,           // the connection closes without a reply
    raw,             // `line` written exactly as given (include the line feed)
    preview,         // the normal frame reply marked "preview": true
    corrupt_digest,  // the normal frame reply with a digest that does not match
    trickle,         // the normal reply a byte at a time, `pause` between bytes
    stray_line,      // the normal reply, then a second line nobody asked for
  };

  Kind kind = Kind::none;
  std::string code;                         // for error
  std::shared_ptr<const std::string> line;  // for raw
  std::chrono::milliseconds delay{0};       // wait before replying
  std::function<void(AiScene&)> change;     // applied to the window before replying
  std::chrono::milliseconds pause{0};       // for trickle

  static AiFault of(Kind kind) { return AiFault{kind, {}, {}, {}, {}}; }
  static AiFault error(std::string code) {
    return AiFault{Kind::error, std::move(code), {}, {}, {}};
  }
  static AiFault raw(std::string line) {
    return AiFault{Kind::raw, {}, std::make_shared<const std::string>(std::move(line)), {}, {}};
  }
  static AiFault raw(std::shared_ptr<const std::string> line) {
    return AiFault{Kind::raw, {}, std::move(line), {}, {}};
  }
  static AiFault trickled(std::chrono::milliseconds pause) {
    AiFault fault = of(Kind::trickle);
    fault.pause = pause;
    return fault;
  }
  static AiFault delayed(std::chrono::milliseconds delay) {
    return AiFault{Kind::none, {}, {}, delay, {}};
  }
  // The normal reply, after `change` altered the window (scripts what waits meet: a
  // control that appears at the k-th request, pixels that keep changing, another window).
  static AiFault then(std::function<void(AiScene&)> change) {
    return AiFault{Kind::none, {}, {}, {}, std::move(change)};
  }
};

struct AiHostOptions {
  std::uint32_t width = 320;
  std::uint32_t height = 240;
  std::string title = "Synthetic form";
  std::uint64_t xid = 4242;
  // false: the TLS handshake selects no application protocol.
  bool negotiate_protocol = true;
};

class AiHost {
 public:
  // Listening on 127.0.0.1 with an ephemeral port; nullptr when that fails.
  static std::unique_ptr<AiHost> start(AiHostOptions options = {});
  ~AiHost();
  AiHost(const AiHost&) = delete;
  AiHost& operator=(const AiHost&) = delete;

  // "orvix+ai://127.0.0.1:PORT#PIN.TOKEN".
  std::string invitation() const;
  const std::string& token() const { return token_; }
  std::string pin() const;
  std::uint16_t port() const;
  int accepted() const;

  // Queues a fault for the next request without one.
  void push(AiFault fault);
  // Every request line received so far, line feed included.
  std::vector<std::string> requests() const;

  // The window as it is now, and changes a test makes to it.
  Picture picture() const;
  nlohmann::json controls() const;
  void set_controls(nlohmann::json controls);
  void scribble(Rect r, std::uint32_t seed);

 private:
  struct Connection;

  explicit AiHost(AiHostOptions options);
  void serve(TlsServerConnection& connection);
  // The reply line (without its line feed) to one request; called with mutex_ held.
  std::string respond(Connection& connection, const std::string& request, AiFault::Kind kind);
  std::string live(Connection& connection, const host::AiRequest& request, AiFault::Kind kind);
  std::string act(Connection& connection, const host::AiRequest& request);
  nlohmann::json window() const;
  std::string next_frame_id();

  AiHostOptions options_;
  std::string token_;

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::deque<AiFault> faults_;
  std::vector<std::string> requests_;
  Picture picture_;
  nlohmann::json controls_;
  std::uint64_t xid_;
  std::string title_;
  std::uint64_t frames_ = 0;

  std::unique_ptr<TlsServer> server_;  // last: its threads use everything above
};

}  // namespace standin
