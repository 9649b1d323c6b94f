// The server of an AI share: one window offered to one AI agent at a time, over TLS with
// the application protocol "orvix-ai1", on one IPv4 address only.
//
// Each request line must carry the share's token (compared in constant time); a wrong one
// gets {"error":"unauthorized","ok":false} and ends the connection, as does a line that is
// not a request ("invalid_request") or is too long ("request_too_large"). Replies:
//  - "live": the window's next frame message (full, patch or same, from a FrameWriter of
//    that connection, against the "base" it names), with the window, the control list
//    and a fresh "frame" id; "controls_only": the window and controls without pixels.
//    A window that is not shown just now gives "window_unavailable", one that is gone
//    "window_closed".
//  - "invoke", "set_text": the frame id must be the connection's last one (it is used up
//    by any action request, "expired_frame" otherwise), the share must let the AI act
//    ("read_only"), the control must be in that frame's list, enabled, offering the op
//    ("invalid_action"), the text fit ("invalid_text"); then the input is replayed
//    (host/ai_actions.h) and the reply is {"ok":true}.
//  - any other op: "outside_scope".
// One agent at a time: the first request with the token takes the client place until its
// connection ends; another connection's requests get "busy" meanwhile. The invitation
// lasts `lifetime` from the start: later requests get "invitation_expired" and end the
// connection.
// The token never appears in a reply, an error or a log.
// Reads have deadlines: a connection's first request must be whole within `firstRequest`
// of its handshake, and the client's later ones within `idle` of the reply before; until
// a request with the token takes the client place the connection is pending, and the
// listener caps pending connections (tcp_listener.h).
//
// stop() (or destruction) closes the listener and the connection at once. Thread-safe;
// the connection runs on a thread of its own.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "host/ai_controls.h"
#include "host/frame_source.h"
#include "host/input_replay.h"
#include "host/tls_server.h"

namespace host {

inline constexpr std::chrono::minutes kAiInvitationLifetime{15};

struct AiServerOptions {
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  std::uint32_t ipv4 = TcpListener::kLoopback;
  std::uint16_t port = 0;                                 // 0: an ephemeral port
  std::string token;                                      // 64 lower-case hex characters
  std::shared_ptr<const TlsIdentity> identity = nullptr;  // none: a fresh one
  bool act = false;                   // the agent may invoke controls and set texts
  InputSink* sink = nullptr;          // with act; must outlive the server
  ControlSource* controls = nullptr;  // none: an empty control list; must outlive the server
  std::chrono::steady_clock::duration lifetime = kAiInvitationLifetime;
  Clock now = nullptr;  // none: the steady clock
  std::chrono::milliseconds firstRequest{10000};
  std::chrono::milliseconds idle{kAiInvitationLifetime};
};

class AiServer {
 public:
  // Starts listening; none when the options are incomplete or the address cannot be
  // bound. `source` must outlive the server.
  static std::unique_ptr<AiServer> start(AiServerOptions options, FrameSource& source);
  ~AiServer();
  AiServer(const AiServer&) = delete;
  AiServer& operator=(const AiServer&) = delete;

  std::uint16_t port() const;
  std::string pin() const;
  // "orvix+ai://a.b.c.d:port#pin.token".
  std::string invitation() const;
  // The invitation's time is up.
  bool expired() const;
  // The window is gone (asked between captures).
  bool windowGone();
  void stop();

 private:
  AiServer(AiServerOptions options, FrameSource& source);
  struct Connection;
  void serve(TlsServerConnection& channel);
  // The reply to one request line (without line feeds); `close` set when the connection
  // must end after it.
  std::string answer(Connection& connection, std::string_view line, bool& close);
  std::string live(Connection& connection, bool controlsOnly, std::optional<std::uint64_t> base);

  AiServerOptions options_;
  FrameSource& source_;
  std::chrono::steady_clock::time_point until_;
  std::atomic<int> clients_{0};
  std::mutex mutex_;  // one capture, control walk or action at a time
  std::uint64_t frames_ = 0;
  std::unique_ptr<TlsServer> tls_;
  std::mutex tlsMutex_;  // guards tls_ against two stops
};

}  // namespace host
