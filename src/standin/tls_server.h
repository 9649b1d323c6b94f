// A TLS server on 127.0.0.1 for tests and synthetic hosts: a certificate made at start,
// an ephemeral port, a thread that accepts connections and hands each to a handler on a
// thread of its own. Faults a client must survive can be switched on.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "net/channel.h"
#include "protocol/alpn.h"

namespace standin {

struct TlsServerOptions {
  // Application protocols the server accepts, in its order of preference; empty selects
  // none (a handshake without a negotiated protocol).
  std::vector<std::string> protocols = {std::string(protocol::kAiProtocol)};
  bool expired_certificate = false;  // self-signed and valid only in the past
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

  // Listens on 127.0.0.1 with an ephemeral port; nullptr when that fails.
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

}  // namespace standin
