#include "host/tls_server.h"

#include <sys/socket.h>

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <chrono>
#include <utility>

#include "net/tls_io.h"

namespace host {
namespace {

// Picks the first of the server's protocols that the client offered. Without an overlap
// the handshake fails, unless the server has no protocols at all (then it goes on without
// ALPN). A connection's own list (its app data, set by serve_on) replaces the server's.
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
  return protocols->empty() ? SSL_TLSEXT_ERR_NOACK : SSL_TLSEXT_ERR_ALERT_FATAL;
}

// TLS 1.2 suites with forward secrecy and authenticated encryption; TLS 1.3's are all so.
constexpr const char* kTls12Suites = "ECDHE+AESGCM:ECDHE+CHACHA20";

class Connection final : public TlsServerConnection {
 public:
  // `tcp` is the listener's connection under this one; none for serve_on.
  Connection(SSL* ssl, int fd, ServedConnection* tcp) : ssl_(ssl), fd_(fd), tcp_(tcp) {}
  net::Result<std::size_t> read(std::span<std::uint8_t> buf) override {
    if (deadline_ && std::chrono::steady_clock::now() >= *deadline_ && SSL_pending(ssl_) == 0) {
      return net::IoError{net::ErrorKind::timed_out, "the peer was too slow"};
    }
    net::set_socket_bio_deadline(SSL_get_rbio(ssl_), deadline_);
    auto read = net::tls_read(ssl_, buf);
    net::set_socket_bio_deadline(SSL_get_rbio(ssl_), std::nullopt);
    return read;
  }
  void read_deadline(std::optional<Deadline> deadline) override { deadline_ = deadline; }
  void settle() override {
    if (tcp_ != nullptr) tcp_->settle();
  }
  std::uint32_t peer() const override { return tcp_ != nullptr ? tcp_->peer() : 0; }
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
  ServedConnection* tcp_;
  std::optional<Deadline> deadline_;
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
        SSL_CTX_check_private_key(ctx_) != 1 || SSL_CTX_set_cipher_list(ctx_, kTls12Suites) != 1) {
      return false;
    }
    SSL_CTX_set_options(ctx_, SSL_OP_IGNORE_UNEXPECTED_EOF | SSL_OP_CLEANSE_PLAINTEXT);
    SSL_CTX_set_session_cache_mode(ctx_, SSL_SESS_CACHE_OFF);
    SSL_CTX_set_num_tickets(ctx_, 0);
    SSL_CTX_set_alpn_select_cb(ctx_, select_protocol, &options_.protocols);

    // Last: from here on connections arrive and use the context.
    listener_ = TcpListener::start(
        [this](TcpConnection& connection) {
          run(connection.fd(), &connection, options_.protocols, handler_);
        },
        options_.ipv4, options_.port, options_.limits);
    return listener_ != nullptr;
  }

  std::uint16_t port() const override { return listener_->port(); }
  std::string pin() const override { return options_.identity->pin(); }
  int accepted() const override { return listener_->accepted(); }

  bool serve_on(int fd, const std::vector<std::string>& protocols,
                const Handler& handler) override {
    return run(fd, nullptr, protocols, handler);
  }

 private:
  // The handshake on `fd` and then `handler`, serving `protocols`; `tcp` is the
  // listener's connection when the listener accepted it. True when the handshake
  // succeeded.
  bool run(int fd, ServedConnection* tcp, const std::vector<std::string>& protocols,
           const Handler& handler) {
    ERR_clear_error();
    bool shook = false;
    SSL* ssl = SSL_new(ctx_);
    BIO* bio = ssl != nullptr ? net::new_socket_bio(fd) : nullptr;
    if (bio != nullptr) {
      SSL_set_bio(ssl, bio, bio);
      SSL_set_app_data(ssl, const_cast<std::vector<std::string>*>(&protocols));
      // A peer that never finishes the handshake, or sends it a byte at a time, must not
      // hold a connection for long.
      const auto now = std::chrono::steady_clock::now();
      net::set_socket_bio_deadline(bio, now + options_.handshake_timeout);
      const bool accepted = SSL_accept(ssl) == 1;
      net::set_socket_bio_deadline(bio, std::nullopt);
      Connection connection(ssl, fd, tcp);
      // A peer that offered no ALPN at all is no client of this server either.
      if (accepted && (protocols.empty() || !connection.negotiated_protocol().empty())) {
        shook = true;
        if (options_.first_read.count() > 0) {
          connection.read_deadline(std::chrono::steady_clock::now() + options_.first_read);
        }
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
