// A bare viewer for tests: one TLS connection to 127.0.0.1:port offering "orvix-hd3", whose
// request lines get one reply line each, read as text; `pin` is the SHA-256 of the
// certificate the server showed (empty when the handshake failed).
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <string>

namespace hosttest {

class TlsViewer {
 public:
  explicit TlsViewer(std::uint16_t port) {
    std::signal(SIGPIPE, SIG_IGN);  // a write after the share ended fails, not the test
    ctx_ = SSL_CTX_new(TLS_client_method());
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return;
    ssl_ = SSL_new(ctx_);
    static const unsigned char kAlpn[] = "\x09orvix-hd3";
    SSL_set_alpn_protos(ssl_, kAlpn, sizeof kAlpn - 1);
    SSL_set_fd(ssl_, fd_);
    if (SSL_connect(ssl_) != 1) return;
    X509* cert = SSL_get1_peer_certificate(ssl_);
    unsigned char* der = nullptr;
    const int len = i2d_X509(cert, &der);
    unsigned char md[32];
    unsigned int mdLen = 0;
    EVP_Digest(der, static_cast<std::size_t>(len), md, &mdLen, EVP_sha256(), nullptr);
    static constexpr char kHex[] = "0123456789abcdef";
    for (unsigned i = 0; i < mdLen; ++i) {
      pin.push_back(kHex[md[i] >> 4]);
      pin.push_back(kHex[md[i] & 15]);
    }
    OPENSSL_free(der);
    X509_free(cert);
  }
  ~TlsViewer() {
    SSL_free(ssl_);
    ::close(fd_);
    SSL_CTX_free(ctx_);
  }
  std::string ask(const std::string& line) {
    if (pin.empty() || SSL_write(ssl_, line.data(), static_cast<int>(line.size())) <= 0) return {};
    std::string reply;
    char c = 0;
    while (SSL_read(ssl_, &c, 1) == 1 && c != '\n') reply.push_back(c);
    return reply;
  }
  std::string pin;

 private:
  SSL_CTX* ctx_ = nullptr;
  SSL* ssl_ = nullptr;
  int fd_ = -1;
};

}  // namespace hosttest
