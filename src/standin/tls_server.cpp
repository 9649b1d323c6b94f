#include "standin/tls_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <list>
#include <mutex>
#include <thread>
#include <utility>

#include "digest/digest.h"
#include "net/tls_io.h"

namespace standin {
namespace {

constexpr long kDay = 24L * 60 * 60;

// A fresh self-signed X.509 v3 certificate on an EC P-256 key.
X509* make_certificate(EVP_PKEY* key, bool expired) {
  X509* cert = X509_new();
  if (cert == nullptr) return nullptr;
  std::uint64_t serial = 0;
  bool ok = X509_set_version(cert, X509_VERSION_3) == 1 &&
            RAND_bytes(reinterpret_cast<unsigned char*>(&serial), sizeof serial) == 1 &&
            ASN1_INTEGER_set_uint64(X509_get_serialNumber(cert), serial >> 1) == 1;
  const long not_before = expired ? -2 * kDay : -3600;
  const long not_after = expired ? -kDay : 30 * kDay;
  ok = ok && X509_gmtime_adj(X509_getm_notBefore(cert), not_before) != nullptr &&
       X509_gmtime_adj(X509_getm_notAfter(cert), not_after) != nullptr &&
       X509_set_pubkey(cert, key) == 1;
  X509_NAME* name = X509_get_subject_name(cert);
  ok = ok && X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                                        reinterpret_cast<const unsigned char*>("velmora-standin"),
                                        -1, -1, 0) == 1 &&
       X509_set_issuer_name(cert, name) == 1;
  if (ok) {
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, nullptr, NID_basic_constraints,
                                              "critical,CA:FALSE");
    ok = ext != nullptr && X509_add_ext(cert, ext, -1) == 1;
    X509_EXTENSION_free(ext);
  }
  ok = ok && X509_sign(cert, key, EVP_sha256()) > 0;
  if (!ok) {
    X509_free(cert);
    return nullptr;
  }
  return cert;
}

std::string certificate_pin(X509* cert) {
  unsigned char* der = nullptr;
  const int len = i2d_X509(cert, &der);
  if (len <= 0) return {};
  std::string pin = digest::to_hex(
      digest::sha256(std::span<const std::uint8_t>(der, static_cast<std::size_t>(len))));
  OPENSSL_free(der);
  return pin;
}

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
      if (len == wanted.size() && wanted.compare(0, len, reinterpret_cast<const char*>(in + i + 1), len) == 0) {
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

class Server final : public TlsServer {
 public:
  Server(TlsServerOptions options, Handler handler)
      : options_(std::move(options)), handler_(std::move(handler)) {}

  ~Server() override {
    stopping_ = true;
    if (wake_fd_ >= 0) {
      const std::uint64_t one = 1;
      [[maybe_unused]] const ssize_t n = ::write(wake_fd_, &one, sizeof one);
    }
    if (accept_thread_.joinable()) accept_thread_.join();
    {
      std::lock_guard<std::mutex> lock(mutex_);
      for (Entry& e : entries_) {
        if (e.open) ::shutdown(e.fd, SHUT_RDWR);  // blocked handlers see the end of stream
      }
    }
    for (Entry& e : entries_) {
      if (e.thread.joinable()) e.thread.join();
    }
    if (listen_fd_ >= 0) ::close(listen_fd_);
    if (wake_fd_ >= 0) ::close(wake_fd_);
    SSL_CTX_free(ctx_);
    X509_free(cert_);
    EVP_PKEY_free(key_);
  }

  bool init() {
    key_ = EVP_EC_gen("P-256");
    if (key_ == nullptr) return false;
    cert_ = make_certificate(key_, options_.expired_certificate);
    if (cert_ == nullptr) return false;
    pin_ = certificate_pin(cert_);
    if (pin_.empty()) return false;

    ctx_ = SSL_CTX_new(TLS_server_method());
    if (ctx_ == nullptr || SSL_CTX_set_min_proto_version(ctx_, TLS1_2_VERSION) != 1 ||
        SSL_CTX_use_certificate(ctx_, cert_) != 1 || SSL_CTX_use_PrivateKey(ctx_, key_) != 1 ||
        SSL_CTX_check_private_key(ctx_) != 1) {
      return false;
    }
    SSL_CTX_set_options(ctx_, SSL_OP_IGNORE_UNEXPECTED_EOF);
    SSL_CTX_set_session_cache_mode(ctx_, SSL_SESS_CACHE_OFF);
    SSL_CTX_set_num_tickets(ctx_, 0);
    SSL_CTX_set_alpn_select_cb(ctx_, select_protocol, &options_.protocols);

    listen_fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listen_fd_ < 0) return false;
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);  // never anything but 127.0.0.1
    sa.sin_port = 0;
    socklen_t len = sizeof sa;
    if (::bind(listen_fd_, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) != 0 ||
        ::listen(listen_fd_, SOMAXCONN) != 0 ||
        ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&sa), &len) != 0) {
      return false;
    }
    port_ = ntohs(sa.sin_port);
    wake_fd_ = ::eventfd(0, EFD_CLOEXEC);
    if (wake_fd_ < 0) return false;
    accept_thread_ = std::thread([this] { accept_loop(); });
    return true;
  }

  std::uint16_t port() const override { return port_; }
  std::string pin() const override { return pin_; }
  int accepted() const override { return accepted_.load(); }

  bool serve_on(int fd, const std::vector<std::string>& protocols,
                const Handler& handler) override {
    return run(fd, &protocols, handler);
  }

 private:
  struct Entry {
    int fd = -1;
    bool open = true;               // guarded by mutex_
    std::atomic<bool> done{false};  // the thread has finished its work
    std::thread thread;
  };

  void accept_loop() {
    while (!stopping_) {
      pollfd fds[2] = {{listen_fd_, POLLIN, 0}, {wake_fd_, POLLIN, 0}};
      if (::poll(fds, 2, -1) < 0) {
        if (errno == EINTR) continue;
        return;
      }
      if (stopping_ || (fds[1].revents & POLLIN) != 0) return;
      if ((fds[0].revents & POLLIN) == 0) continue;
      const int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) {
        if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
          std::this_thread::sleep_for(std::chrono::milliseconds(10));  // wait for resources
        }
        continue;
      }
      ++accepted_;
      const int one = 1;
      ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
      std::lock_guard<std::mutex> lock(mutex_);
      reap_finished();
      Entry& entry = entries_.emplace_back();
      entry.fd = fd;
      entry.thread = std::thread([this, &entry] { serve(entry); });
    }
  }

  // Joins the threads of finished connections; called with mutex_ held.
  void reap_finished() {
    for (auto it = entries_.begin(); it != entries_.end();) {
      if (it->done.load()) {
        it->thread.join();
        it = entries_.erase(it);
      } else {
        ++it;
      }
    }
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
      if (SSL_accept(ssl) == 1) {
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

  void serve(Entry& entry) {
    run(entry.fd, nullptr, handler_);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      ::close(entry.fd);
      entry.open = false;
    }
    entry.done = true;
  }

  TlsServerOptions options_;
  Handler handler_;
  EVP_PKEY* key_ = nullptr;
  X509* cert_ = nullptr;
  SSL_CTX* ctx_ = nullptr;
  std::string pin_;
  int listen_fd_ = -1;
  int wake_fd_ = -1;
  std::uint16_t port_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<int> accepted_{0};
  std::thread accept_thread_;
  std::mutex mutex_;
  std::list<Entry> entries_;
};

}  // namespace

std::unique_ptr<TlsServer> TlsServer::start(TlsServerOptions options, Handler handler) {
  auto server = std::make_unique<Server>(std::move(options), std::move(handler));
  if (!server->init()) return nullptr;
  return server;
}

}  // namespace standin
