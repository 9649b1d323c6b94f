#include "host/tls_server.h"

#include <sys/socket.h>
#include <sys/time.h>

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <chrono>
#include <utility>

#include "net/tls_io.h"

namespace host {
namespace {

// Picks the first of the server's protocols that the client offered; none when the
// server has none or there is no overlap (then the handshake goes on without ALPN). A
// connection's own list (its app data, set by serve_on) replaces the server's.
int select_protocol(SSL* ssl, const unsigned char** out, unsigned char* outlen,
                    const unsigned char* in, unsigned int inlen, void* arg) {
  const void* own = SSL_get_app_data(ssl);
  const auto* protocols = static_cast<const std::vector<std::string>*>(own != nullptr ? own : arg);
  for (const std::string& wanted : *protocols) {
    for (unsigned int i = 0; i < inlen;) {
      const unsigned int len = in[i];
      if (i + 1 + len > inlen) break;
      if (len == wanted.size() &&
          wanted.compare(0, len, reinterpret_cast<const char*>(in + i + 1), len) == 0) {
        *out = in + i + 1;
        *outlen = static_cast<unsigned char>(len);
        return SSL_TLSEXT_ERR_OK;
      }
      i += 1 + len;
    }
  }
  return SSL_TLSEXT_ERR_NOACK;
}

class Connection final : public TlsServerConnection {
 public:
  Connection(SSL* ssl, int fd) : ssl_(ssl), fd_(fd) {}
  net::Result<std::size_t> read(std::span<std::uint8_t> buf) override {
    return net::tls_read(ssl_, buf);
  }
  net::Status write_all(std::span<const std::uint8_t> bytes) override {
    return net::tls_write_all(ssl_, bytes);
  }
  net::Status flush() override { return {}; }
  std::string negotiated_protocol() const override {
    const unsigned char* data = nullptr;
    unsigned int len = 0;
    SSL_get0_alpn_selected(ssl_, &data, &len);
    return data == nullptr ? std::string() : std::string(reinterpret_cast<const char*>(data), len);
  }
  void close() override { ::shutdown(fd_, SHUT_RDWR); }

 private:
  SSL* ssl_;
  int fd_;
};

// The TLS layer over a TcpListener, which owns the accept loop, the connection threads and
// their shutdown; this class owns the SSL_CTX and shares the identity.
class Server final : public TlsServer {
 public:
  Server(TlsServerOptions options, Handler handler)
      : options_(std::move(options)), handler_(std::move(handler)) {}

  ~Server() override {
    listener_.reset();  // joins every connection thread before the context goes
    SSL_CTX_free(ctx_);
  }

  bool init() {
    if (!options_.identity) {
      auto fresh = TlsIdentity::fresh(options_.expired_certificate);
      if (!fresh) return false;
      options_.identity = std::move(fresh.value());
    }
    EVP_PKEY* key = options_.identity->key();
    X509* cert = options_.identity->certificate();

    ctx_ = SSL_CTX_new(TLS_server_method());
    if (ctx_ == nullptr || SSL_CTX_set_min_proto_version(ctx_, TLS1_2_VERSION) != 1 ||
        SSL_CTX_use_certificate(ctx_, cert) != 1 || SSL_CTX_use_PrivateKey(ctx_, key) != 1 ||
        SSL_CTX_check_private_key(ctx_) != 1) {
      return false;
    }
    SSL_CTX_set_options(ctx_, SSL_OP_IGNORE_UNEXPECTED_EOF);
    SSL_CTX_set_session_cache_mode(ctx_, SSL_SESS_CACHE_OFF);
    SSL_CTX_set_num_tickets(ctx_, 0);
    SSL_CTX_set_alpn_select_cb(ctx_, select_protocol, &options_.protocols);

    // Last: from here on connections arrive and use the context.
    listener_ = TcpListener::start(
        [this](TcpConnection& connection) { run(connection.fd(), nullptr, handler_); },
        options_.ipv4, options_.port);
    return listener_ != nullptr;
  }

  std::uint16_t port() const override { return listener_->port(); }
  std::string pin() const override { return options_.identity->pin(); }
  int accepted() const override { return listener_->accepted(); }

  bool serve_on(int fd, const std::vector<std::string>& protocols,
                const Handler& handler) override {
    return run(fd, &protocols, handler);
  }

 private:
  // Socket read and write time-outs; zero removes them.
  static void setTimeouts(int fd, std::chrono::milliseconds limit) {
    const timeval tv{static_cast<time_t>(limit.count() / 1000),
                     static_cast<suseconds_t>(limit.count() % 1000 * 1000)};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
  }

  // The handshake on `fd` and then `handler`; `protocols` replaces the server's list
  // when given. True when the handshake succeeded.
  bool run(int fd, const std::vector<std::string>* protocols, const Handler& handler) {
    ERR_clear_error();
    bool shook = false;
    SSL* ssl = SSL_new(ctx_);
    BIO* bio = ssl != nullptr ? net::new_socket_bio(fd) : nullptr;
    if (bio != nullptr) {
      SSL_set_bio(ssl, bio, bio);
      if (protocols != nullptr) {
        SSL_set_app_data(ssl, const_cast<std::vector<std::string>*>(protocols));
      }
      // A peer that never finishes the handshake must not hold a connection slot.
      setTimeouts(fd, options_.handshake_timeout);
      const bool accepted = SSL_accept(ssl) == 1;
      setTimeouts(fd, {});
      if (accepted) {
        shook = true;
        Connection connection(ssl, fd);
        handler(connection);
      }
    }
    if (ssl != nullptr) {
      SSL_set_quiet_shutdown(ssl, 1);
      SSL_free(ssl);
    }
    ERR_clear_error();
    return shook;
  }

  TlsServerOptions options_;
  Handler handler_;
  SSL_CTX* ctx_ = nullptr;
  std::unique_ptr<TcpListener> listener_;
};

}  // namespace

std::unique_ptr<TlsServer> TlsServer::start(TlsServerOptions options, Handler handler) {
  auto server = std::make_unique<Server>(std::move(options), std::move(handler));
  if (!server->init()) return nullptr;
  return server;
}

}  // namespace host
