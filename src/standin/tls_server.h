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

namespace standin {

struct TlsServerOptions {
  // Application protocols the server accepts, in its order of preference; empty selects
  // none (a handshake without a negotiated protocol).
  std::vector<std::string> protocols = {"orvix-ai1"};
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
};

}  // namespace standin
