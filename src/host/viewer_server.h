// The viewer session server of one share: listens on one IPv4 address, takes at most
// `maxViewers` connections at a time, and answers each "live" request line with the next
// frame message of that viewer's FrameWriter, built from the share's FrameSource.
//
// Every request must keep the protocol's rules and carry the share's token (compared in
// constant time); a request that breaks a rule gets {"ok":false,"error":"invalid_request"}
// and a wrong token {"ok":false,"error":"unauthorized"}, and either ends the connection.
// A viewer beyond the limit gets "busy". The token never appears in a reply or an error.
//
// stop() (or destruction) closes the listener and every connection at once, so no request
// is answered afterwards. Thread-safe; each connection runs on a thread of its own and
// capture is serialised.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "host/frame_source.h"
#include "host/tcp_listener.h"

namespace host {

struct ViewerServerOptions {
  std::uint32_t ipv4 = TcpListener::kLoopback;
  std::uint16_t port = 0;  // 0: an ephemeral port
  std::string token;       // 64 lower-case hex characters
  int maxViewers = 4;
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
  // Ends the share: the listener and every connection close; idempotent.
  void stop();
  // Viewers connected now.
  int viewers() const { return viewers_.load(); }

 private:
  ViewerServer(ViewerServerOptions options, FrameSource& source)
      : options_(std::move(options)), source_(source) {}
  void serve(TcpConnection& connection);

  ViewerServerOptions options_;
  FrameSource& source_;
  std::mutex captureMutex_;  // one capture at a time
  std::atomic<int> viewers_{0};
  std::unique_ptr<TcpListener> listener_;
  std::mutex listenerMutex_;  // guards listener_ against two stops
};

// 64 lower-case hex characters from the system's random source; empty when it fails.
std::string newToken();

}  // namespace host
