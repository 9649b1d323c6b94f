// The viewer session server of one share: listens on one IPv4 address, takes at most
// `maxViewers` connections at a time, and answers each "live" request line with the next
// frame message of that viewer's FrameWriter, built from the share's FrameSource.
//
// A connection takes a viewer's place only once its first request was valid and carried
// the token (a lane's: a known lane token); until then it is pending, and the listener
// caps pending connections per listener and per peer (tcp_listener.h). Every read has a
// deadline: the first request must be whole within `firstRequest` of the handshake, each
// later one within `idle` of the reply before it, however slowly its bytes come.
//
// Every request must keep the protocol's rules and carry the share's token (compared in
// constant time); a request that breaks a rule gets {"ok":false,"error":"invalid_request"}
// and a wrong token {"ok":false,"error":"unauthorized"}, and either ends the connection.
// A viewer beyond the limit gets "busy". The token never appears in a reply or an error.
//
// A secure server speaks TLS (the viewer protocols' ALPN names) with the share's identity.
// When it grants control, each frame says "control" (and for a monitor share "desktop",
// "instant" and a lane token of that viewer's own), input entries on frame requests are
// replayed through the sink, and a second connection whose first request has "op":"input"
// is that viewer's input lane: entries for one of its recent frames, replayed at once.
// A plain server (loopback) only shows. With several viewers the first whose input arrives
// controls (ControlSeat) until it leaves or idles; the others get "inputOk":false on frame
// requests and "busy" on the lane. Whatever a viewer's input left pressed is released when
// it leaves, when control passes from it, and when the share stops.
//
// A secure server with a LoginGate also takes password logins: a connection whose first
// request is {"op":"login","password":...} gets {"ok":true,"token":...} (the share's token,
// for the viewer's invitation) or {"error":"bad_password"|"rate_limited","ok":false}, and
// ends. A login takes no viewer's place; it stays a pending connection, and the gate
// limits guessing per peer address.
//
// A secure server with the page's files (web_assets.h) also serves browsers: a TLS peer
// that negotiates "http/1.1" gets the page at fixed paths and frames by POST /frame, whose
// "X-Orvix" header carries the token and whose body is {"op":"live","base":...}; the
// reply's body is the frame message, or a short error object. Browsers only watch. Such a
// connection takes a viewer's place from its first authorised frame request on, and is
// closed once it sends nothing for `browserIdle`; until then it stays pending, and all its
// reads end `firstRequest` after the handshake. One request at a time: pipelined requests
// are answered in order. Refusals: 401 for a missing or wrong token, 400 for a body that
// is no live request, and the statuses of the request reader (http_request.h); each ends
// the connection.
//
// stop() (or destruction) closes the listener and every connection at once, so no request
// is answered afterwards. Thread-safe; each connection runs on a thread of its own and
// capture is serialised.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include <deque>
#include <vector>

#include "host/control_seat.h"
#include "host/frame_source.h"
#include "host/held_input.h"
#include "host/input_replay.h"
#include "host/login_gate.h"
#include "host/share_clipboard.h"
#include "host/share_sound.h"
#include "host/tcp_listener.h"
#include "host/tls_server.h"
#include "host/web_assets.h"
#include "net/buffered_reader.h"

namespace host {

struct ViewerServerOptions {
  std::uint32_t ipv4 = TcpListener::kLoopback;
  std::uint16_t port = 0;  // 0: an ephemeral port
  std::string token;       // 64 lower-case hex characters
  int maxViewers = 4;
  bool secure = false;                                    // TLS
  std::shared_ptr<const TlsIdentity> identity = nullptr;  // with secure; none: a fresh one
  bool control = false;                                   // with secure: viewers' input is replayed
  InputSink* sink = nullptr;                              // with control; must outlive the server
  // With control: the text clipboard for desktop shares, once offered; outlives the server.
  ShareClipboard* clipboard = nullptr;
  // With secure: the sound of desktop shares, once offered; outlives the server.
  ShareSound* sound = nullptr;
  std::shared_ptr<LoginGate> login = nullptr;  // with secure: password logins
  // With control: the first viewer whose input arrives controls until it leaves or sends
  // nothing for this long; the others' input is refused meanwhile.
  std::chrono::steady_clock::duration controlIdle = std::chrono::seconds(10);
  std::chrono::milliseconds firstRequest{10000};
  std::chrono::milliseconds idle{std::chrono::minutes(5)};
  // With secure: the browser viewer's page; none: no browser is served.
  std::shared_ptr<const WebAssets> web = nullptr;
  std::chrono::milliseconds browserIdle{30000};
};

class ViewerServer {
 public:
  // Starts listening; none when the address cannot be bound. `source` must outlive the
  // server.
  static std::unique_ptr<ViewerServer> start(ViewerServerOptions options, FrameSource& source);
  ~ViewerServer();
  ViewerServer(const ViewerServer&) = delete;
  ViewerServer& operator=(const ViewerServer&) = delete;

  std::uint16_t port() const;
  // The certificate pin of a secure server; empty otherwise.
  std::string pin() const;
  // Ends the share: the listener and every connection close; idempotent.
  void stop();
  // Viewers connected now.
  int viewers() const { return viewers_.load(); }

 private:
  ViewerServer(ViewerServerOptions options, FrameSource& source)
      : options_(std::move(options)), source_(source) {}
  // A frame the viewer may send lane input for: its seq and where it was on the screen.
  struct Grant {
    std::uint64_t seq = 0;
    ShareArea area;
  };
  // A viewer with control: its lane token and the frames it may name, and what its input
  // left pressed on this PC (released when it leaves or loses control).
  struct Lane {
    std::uint64_t id = 0;
    std::string token;
    std::deque<Grant> grants;
    std::unique_ptr<HeldInput> held;
    bool gone = false;  // left: input still arriving on its lane is refused
  };
  enum class Applied : std::uint8_t { applied, refused, busy };

  void serve(ServedConnection& channel, bool secure);
  // A browser's HTTP/1.1 connection (viewer_browser.cpp).
  void serveBrowser(ServedConnection& channel);
  void serveFrames(ServedConnection& channel, net::BufferedReader& reader, std::string line,
                   bool secure);
  void serveLane(ServedConnection& channel, net::BufferedReader& reader, std::string line);
  // A login: `password` is that of a well-formed login request, none for a malformed one.
  void serveLogin(ServedConnection& channel, const std::optional<std::string>& password);
  // Replays the viewer's entries in order, stopping at the first one refused; busy while
  // another viewer controls.
  Applied replayAll(Lane& viewer, const nlohmann::json& entries, const ShareArea& area);
  // A "clipWrite" or "clipRead" entry, which comes alone; false when it failed. A read's
  // text goes into `reply` as the frame's "clipText" member.
  bool clipEntry(const nlohmann::json& entry, std::string& reply);
  // The clipboard's text as a frame member named `name`, or empty when there is no text
  // that a frame can carry.
  std::string clipMember(std::string_view name);

  ViewerServerOptions options_;
  FrameSource& source_;
  std::mutex captureMutex_;  // one capture at a time
  std::atomic<int> viewers_{0};
  std::atomic<int> connections_{0};  // frame and lane connections together
  std::mutex inputMutex_;            // one replay at a time, and guards lanes_
  std::vector<std::shared_ptr<Lane>> lanes_;
  ControlSeat seat_{options_.controlIdle};  // guarded by inputMutex_
  std::uint64_t viewersSeen_ = 0;           // guarded by inputMutex_
  std::unique_ptr<TcpListener> listener_;
  std::unique_ptr<TlsServer> tls_;
  std::mutex listenerMutex_;  // guards listener_ and tls_ against two stops
};

// 64 lower-case hex characters from the system's random source; empty when it fails.
std::string newToken();

}  // namespace host
