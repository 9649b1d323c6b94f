// A TLS server of the sharing side (and of the synthetic test hosts): a TcpListener on one
// IPv4 address whose connections are handed, after their handshake, to a handler on a
// thread of its own. It presents a TlsIdentity: the user's kept one for a share, a fresh
// one by default (an expired one for tests that need a certificate a client must refuse).
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "host/tcp_listener.h"
#include "host/tls_identity.h"
#include "net/channel.h"
#include "protocol/alpn.h"

namespace host {

struct TlsServerOptions {
  // Application protocols the server accepts, in its order of preference; empty selects
  // none (a handshake without a negotiated protocol).
  std::vector<std::string> protocols = {std::string(protocol::kAiProtocol)};
  bool expired_certificate = false;                       // a fresh one valid only in the past
  std::shared_ptr<const TlsIdentity> identity = nullptr;  // none: a fresh one made at start
  std::uint32_t ipv4 = TcpListener::kLoopback;
  std::uint16_t port = 0;  // 0: an ephemeral one
  // A peer that has not finished the handshake by then is dropped.
  std::chrono::milliseconds handshake_timeout{10000};
};

// One accepted connection after its handshake: read and write with the usual blocking
// calls. close() shuts the socket so the client sees the end of the stream.
class TlsServerConnection : public net::Channel {
 public:
  virtual std::string negotiated_protocol() const = 0;
  virtual void close() = 0;
};

class TlsServer {
 public:
  using Handler = std::function<void(TlsServerConnection&)>;

  // Listens on the options' address and port, and only there; nullptr when that fails.
  static std::unique_ptr<TlsServer> start(TlsServerOptions options, Handler handler);
  virtual ~TlsServer() = default;  // stops accepting, closes connections, joins threads

  virtual std::uint16_t port() const = 0;
  // Lower-case hex SHA-256 of the certificate's DER bytes.
  virtual std::string pin() const = 0;
  // How many TCP connections were accepted (handshake or not).
  virtual int accepted() const = 0;

  // Runs TLS as the server on `fd`, a socket someone else accepted (a relay's, after its
  // plain-text exchange), on the calling thread: the handshake with this server's
  // certificate, selecting from `protocols` in place of the server's list, then `handler`.
  // The socket stays the caller's: it is neither shut down nor closed here, and the
  // caller ends a blocked handler by shutting it down. Returns false when the handshake
  // fails. The server must outlive the call.
  virtual bool serve_on(int fd, const std::vector<std::string>& protocols,
                        const Handler& handler) = 0;
};

}  // namespace host
