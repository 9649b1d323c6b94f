// A TLS server of the sharing side (and of the synthetic test hosts): a TcpListener on one
// IPv4 address whose connections are handed, after their handshake, to a handler on a
// thread of its own. It presents a TlsIdentity: the user's kept one for a share, a fresh
// one by default (an expired one for tests that need a certificate a client must refuse).
//
// A server with protocols serves only peers that negotiate one of them: a handshake that
// offers none of them, or no ALPN at all, fails. TLS 1.2 offers AEAD suites only. Received
// plaintext is wiped from OpenSSL's buffers once it has been read (tokens and passwords
// arrive this way). The handshake must finish within its time-out, bytes trickling in or
// not; the connection is pending (tcp_listener.h) until its handler settles it.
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
  // none (a handshake without a negotiated protocol, for the synthetic test hosts).
  std::vector<std::string> protocols = {std::string(protocol::kAiProtocol)};
  bool expired_certificate = false;                       // a fresh one valid only in the past
  std::shared_ptr<const TlsIdentity> identity = nullptr;  // none: a fresh one made at start
  std::uint32_t ipv4 = TcpListener::kLoopback;
  std::uint16_t port = 0;  // 0: an ephemeral one
  // A peer that has not finished the handshake by then is dropped.
  std::chrono::milliseconds handshake_timeout{10000};
  // A handler's reads end this long after the handshake unless it sets a deadline of its
  // own; zero: no such deadline.
  std::chrono::milliseconds first_read{0};
  ListenLimits limits{};  // the pending connections' caps
};

// One accepted connection after its handshake: read and write with the usual blocking
// calls.
class TlsServerConnection : public ServedConnection {
 public:
  virtual std::string negotiated_protocol() const = 0;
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
