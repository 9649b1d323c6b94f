// A synthetic sharing PC for the viewer's tests: the host side of the viewer session
// protocol, on 127.0.0.1 with ephemeral ports, in every form a viewer can reach it:
//
//  - loopback: plain TCP, one JSON request line and one reply line per frame
//    ("orvix://127.0.0.1:PORT#TOKEN"; the token compares without regard to hex case);
//  - direct TLS with a certificate made at start, selecting from `protocols`
//    ("orvix+tls://127.0.0.1:PORT#PIN.TOKEN"); the same port serves the input lane
//    ("op" "input" with the lane token) and the password login ("op" "login");
//  - loopback HTTP: POST "/frame" with the token in the "X-Orvix" header
//    ("http://127.0.0.1:PORT/...#TOKEN"); redirects are never sent unless injected;
//  - a relay: the "GET /vl1" upgrade, the "VL1 JOIN <device id>" line and "OK", then TLS
//    on the same socket selecting from `relay_protocols` ("orvix+relay://ID#PIN.TOKEN").
//
// Frames come from a FrameEncoder per connection (one for the HTTP form): "live" with base
// null gives a full frame, with the connection's last seq a patch of what changed or a
// "same" frame, with a control delta when the list changed; a new size or window gives a
// full frame. The side data set by set_side_data() is merged into every frame; a frame
// request that carried input gets "inputOk": true (side data may override it), and a lone
// "resolution" entry resizes the picture (restore: back to the starting size). A frame
// that carries "desktop", "control" and "instant" true and the current lane token grants
// the lane for its seq; lane input for one of the last two such frames is confirmed,
// older input gets "expired_frame", a wrong lane token "unauthorized". The login answers
// the password with the token, a wrong one with "bad_password", and every login after
// `max_bad_logins` wrong ones with "rate_limited".
//
// The host is strict: a request that breaks the protocol (key order, conditional keys,
// compact form, line limits, bytes after the line, HTTP method, path or headers, relay
// bytes) is refused ({"error":"invalid_request","ok":false}, HTTP 400-415, or a closed
// relay) and noted in violations(), whose texts never carry tokens or passwords. Every
// request received is recorded byte for byte. Faults queued with push_*() replace or
// delay the next replies, one per request (one per dial for the relay).
//
// Thread-safe; destroying the host closes its connections and joins its threads.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "host/tcp_listener.h"
#include "host/viewer_requests.h"
#include "protocol/alpn.h"
#include "standin/frame_encoder.h"
#include "standin/picture.h"
#include "standin/share_fault.h"
#include "standin/tls_server.h"

namespace standin {

struct ShareHostOptions {
  std::uint32_t width = 640;
  std::uint32_t height = 360;
  std::uint32_t seed = 7;  // of the starting picture (Picture::screen)
  std::string title = "Synthetic desktop";
  std::uint64_t xid = 4242;
  DigestKind digest = DigestKind::blake3;  // blake3: LZ4 patches; sha256: PNG patches
  // Protocols the TLS port selects from, in its order of preference; empty selects none.
  std::vector<std::string> protocols{protocol::kViewerProtocols.begin(),
                                     protocol::kViewerProtocols.end()};
  std::vector<std::string> relay_protocols = {std::string(protocol::kRelayViewerProtocol)};
  std::string device_id = {};   // nine digits, the first not 0; empty: a random one
  std::string relay_host = {};  // the "Host" the relay requires; empty: any non-empty name
  std::string password = {};    // of the login; empty: a random six-digit one
  int max_bad_logins = 5;       // wrong passwords before every login gets "rate_limited"
  nlohmann::json side_data = nlohmann::json::object();
};

// Where a recorded request arrived.
enum class ShareChannel {
  loopback,    // frame request lines over plain TCP
  tls,         // frame request lines over direct TLS
  relay,       // frame request lines over TLS through the relay
  http,        // whole HTTP requests: head, empty line and body
  lane,        // input-lane request lines
  login,       // login request lines (direct or through the relay)
  relay_dial,  // the relay's upgrade requests and join lines
};

class ShareHost {
 public:
  // Listening on 127.0.0.1 (four ephemeral ports); nullptr when that fails.
  static std::unique_ptr<ShareHost> start(ShareHostOptions options = {});
  ~ShareHost();
  ShareHost(const ShareHost&) = delete;
  ShareHost& operator=(const ShareHost&) = delete;

  // Endpoint texts as a viewer is given them. `pin` replaces the certificate's pin (a
  // wrong certificate, as the viewer sees it).
  std::string loopback_endpoint() const;  // orvix://127.0.0.1:PORT#TOKEN
  std::string tls_endpoint(
      std::string_view pin = {}) const;  // orvix+tls://127.0.0.1:PORT#PIN.TOKEN
  std::string relay_endpoint(std::string_view pin = {}) const;  // orvix+relay://ID#PIN.TOKEN
  // http://127.0.0.1:PORT + `path` (path and query, beginning with "/") + #TOKEN.
  std::string http_endpoint(std::string_view path = "/") const;
  std::string lan_target() const;  // 127.0.0.1:PORT of the TLS port, for the login

  std::uint16_t loopback_port() const;
  std::uint16_t tls_port() const;
  std::uint16_t http_port() const;
  std::uint16_t relay_port() const;
  std::string pin() const;  // lower-case hex SHA-256 of the certificate's DER bytes
  const std::string& token() const { return token_; }  // 64 lower-case hex; also the login's
  std::string lane_token() const;
  const std::string& device_id() const { return device_id_; }
  const std::string& password() const { return password_; }

  // {"control":true,"desktop":true,"inputLane":LANE TOKEN,"instant":true}: side data that
  // grants the input lane.
  nlohmann::json lane_grant() const;
  // A new lane token; grants of earlier frames end, and side data that carries the old
  // token carries the new one. Returns it.
  std::string rotate_lane_token();

  // The side data merged into every frame from now on (an object).
  void set_side_data(nlohmann::json side_data);
  nlohmann::json side_data() const;

  // The shared picture, window and controls as they are now, and changes to them.
  Picture picture() const;
  void set_picture(Picture picture);
  void scribble(Rect r, std::uint32_t seed);
  void set_window(std::string title, std::uint64_t xid);
  nlohmann::json controls() const;
  void set_controls(nlohmann::json controls);

  // Faults for the next requests without one: frame requests (stream and HTTP), lane
  // requests, login requests, relay dials.
  void push_frame(ShareFault fault);
  void push_lane(ShareFault fault);
  void push_login(ShareFault fault);
  void push_relay(RelayFault fault);

  // Every request received on `channel` so far, byte for byte (line feeds included).
  std::vector<std::string> requests(ShareChannel channel) const;
  // Protocol breaks seen so far, in words.
  std::vector<std::string> violations() const;
  // Connections that carried `channel` (counted on their first request; the relay_dial,
  // loopback and http counts are accepted TCP connections).
  int connections(ShareChannel channel) const;
  // TLS connections (direct or relayed) that ended without any request: fingerprint probes.
  int probes() const;

 private:
  struct FrameSession;
  struct Link;
  enum class Origin { loopback, tls, relay };

  explicit ShareHost(ShareHostOptions options);

  // Connection handlers (one thread each).
  void serve_lines(Link& link, Origin origin);
  void serve_http(host::TcpConnection& connection);
  void serve_relay(host::TcpConnection& connection);

  // With mutex_ held.
  void record(ShareChannel channel, std::string bytes);
  void violation(std::string what);
  ShareFault next_fault(std::deque<ShareFault>& queue);
  // Waits `delay` or until the host stops; false when it stops.
  bool wait(std::unique_lock<std::mutex>& lock, std::chrono::milliseconds delay);
  // The reply to a valid frame request (without a line feed).
  std::string frame_reply(FrameSession& session, std::optional<std::uint64_t> base,
                          const nlohmann::ordered_json& input, const ShareFault& fault);
  bool apply_resolution(const nlohmann::ordered_json& input);
  std::string lane_reply(const ::host::requests::LaneRequest& request);
  std::string login_reply(const std::string& password);
  // Reads and drops whatever comes until the client closes; bytes are a violation.
  void drain(net::Channel& channel);

  const ShareHostOptions options_;
  const std::string token_;
  const std::string device_id_;
  const std::string password_;

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::string lane_token_;
  struct LaneGrant {
    std::uint64_t seq;
    std::uint32_t width, height;  // the frame's picture, which bounds the input made for it
  };
  std::deque<LaneGrant> lane_grants_;  // the latest frames that granted the lane
  nlohmann::json side_data_;
  Picture picture_;
  std::string title_;
  std::uint64_t xid_;
  nlohmann::json controls_ = nlohmann::json::array();
  std::deque<ShareFault> frame_faults_, lane_faults_, login_faults_;
  std::deque<RelayFault> relay_faults_;
  std::map<ShareChannel, std::vector<std::string>> requests_;
  std::map<ShareChannel, int> connections_;
  std::vector<std::string> violations_;
  int probes_ = 0;
  int bad_logins_ = 0;
  std::unique_ptr<FrameSession> http_session_;

  // Last: their threads use everything above. The relay runs TLS on the TLS server, so
  // it goes before it.
  std::unique_ptr<TlsServer> tls_;
  std::unique_ptr<host::TcpListener> loopback_;
  std::unique_ptr<host::TcpListener> http_;
  std::unique_ptr<host::TcpListener> relay_;
};

}  // namespace standin
