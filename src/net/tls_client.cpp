#include "net/tls_client.h"

#include <sys/socket.h>

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <optional>
#include <utility>

#include "net/tls_io.h"

namespace net {

struct TlsClientStream::VerifyContext {
  std::shared_ptr<const CertificateVerifier> verifier;
  std::optional<IoError> failure;  // the verifier's refusal, reported after the handshake
};

namespace {

IoError openssl_failure(std::string_view what) {
  std::string message(what);
  const unsigned long code = ERR_peek_last_error();
  ERR_clear_error();
  if (code != 0) {
    char text[256];
    ERR_error_string_n(code, text, sizeof text);
    message += ": ";
    message += text;
  }
  return IoError::other(std::move(message));
}

// The only certificate check: the verifier on the leaf's DER bytes. Chain, names and
// dates are not looked at.
int verify_leaf(X509_STORE_CTX* store, void* /*arg*/) {
  auto* ssl =
      static_cast<SSL*>(X509_STORE_CTX_get_ex_data(store, SSL_get_ex_data_X509_STORE_CTX_idx()));
  auto* ctx = ssl != nullptr ? static_cast<TlsClientStream::VerifyContext*>(SSL_get_app_data(ssl))
                             : nullptr;
  X509* leaf = X509_STORE_CTX_get0_cert(store);
  if (ctx == nullptr || leaf == nullptr) {
    X509_STORE_CTX_set_error(store, X509_V_ERR_UNSPECIFIED);
    return 0;
  }
  unsigned char* der = nullptr;
  const int len = i2d_X509(leaf, &der);
  if (len <= 0) {
    X509_STORE_CTX_set_error(store, X509_V_ERR_UNSPECIFIED);
    return 0;
  }
  Status verdict = ctx->verifier->verify_server_cert(
      std::span<const std::uint8_t>(der, static_cast<std::size_t>(len)));
  OPENSSL_free(der);
  if (!verdict) {
    ctx->failure = verdict.error();
    X509_STORE_CTX_set_error(store, X509_V_ERR_APPLICATION_VERIFICATION);
    return 0;
  }
  X509_STORE_CTX_set_error(store, X509_V_OK);
  return 1;
}

}  // namespace

Result<TlsClientConfig> TlsClientConfig::create(TlsClientOptions options) {
  if (!options.verifier) return IoError::other("TLS configuration failed: no certificate verifier");
  std::string alpn;  // wire form: length-prefixed names
  for (const std::string& p : options.protocols) {
    if (p.empty() || p.size() > 255) {
      return IoError::other("TLS configuration failed: bad application protocol name");
    }
    alpn.push_back(static_cast<char>(p.size()));
    alpn += p;
  }
  ERR_clear_error();
  SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
  if (ctx == nullptr) return openssl_failure("TLS configuration failed");
  TlsClientConfig config(ctx, std::move(options.verifier));

  if (SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION) != 1 ||
      SSL_CTX_set_max_proto_version(ctx, TLS1_3_VERSION) != 1) {
    return openssl_failure("TLS configuration failed");
  }
  // A peer that closes without close_notify reads as the end of the stream.
  SSL_CTX_set_options(ctx, SSL_OP_IGNORE_UNEXPECTED_EOF);
  SSL_CTX_set_session_cache_mode(ctx, SSL_SESS_CACHE_OFF);
  SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, nullptr);
  SSL_CTX_set_cert_verify_callback(ctx, verify_leaf, nullptr);
  if (!alpn.empty() &&
      SSL_CTX_set_alpn_protos(ctx, reinterpret_cast<const unsigned char*>(alpn.data()),
                              static_cast<unsigned int>(alpn.size())) != 0) {  // 0 is success
    return openssl_failure("TLS configuration failed");
  }
  return config;
}

TlsClientConfig::TlsClientConfig(TlsClientConfig&& other) noexcept
    : ctx_(std::exchange(other.ctx_, nullptr)), verifier_(std::move(other.verifier_)) {}

TlsClientConfig& TlsClientConfig::operator=(TlsClientConfig&& other) noexcept {
  if (this != &other) {
    SSL_CTX_free(ctx_);
    ctx_ = std::exchange(other.ctx_, nullptr);
    verifier_ = std::move(other.verifier_);
  }
  return *this;
}

TlsClientConfig::~TlsClientConfig() { SSL_CTX_free(ctx_); }

Result<std::unique_ptr<TlsClientStream>> TlsClientConfig::connect(
    Socket socket, std::chrono::milliseconds limit) const {
  ERR_clear_error();
  SSL* ssl = SSL_new(ctx_);
  if (ssl == nullptr) return openssl_failure("TLS connection set-up failed");
  auto verify = std::make_unique<TlsClientStream::VerifyContext>();
  verify->verifier = verifier_;
  SSL_set_app_data(ssl, verify.get());
  BIO* bio = new_socket_bio(socket.fd());
  if (bio == nullptr) {
    SSL_free(ssl);
    return openssl_failure("TLS connection set-up failed");
  }
  SSL_set_bio(ssl, bio, bio);
  // From here the stream owns the SSL and the socket; dropping it closes both.
  std::unique_ptr<TlsClientStream> stream(
      new TlsClientStream(std::move(socket), ssl, std::move(verify)));

  // No server name: SSL_set_tlsext_host_name is deliberately not called.
  ERR_clear_error();
  set_socket_bio_deadline(bio, std::chrono::steady_clock::now() + limit);
  const int ret = SSL_connect(ssl);
  set_socket_bio_deadline(bio, std::nullopt);
  if (ret != 1) {
    if (stream->verify_->failure) {
      ERR_clear_error();
      return *stream->verify_->failure;
    }
    return tls_failure(ssl, ret, "TLS handshake failed");
  }
  if (SSL_get0_peer_certificate(ssl) == nullptr) {
    return IoError{ErrorKind::invalid_data, "TLS handshake failed: no server certificate"};
  }
  if (SSL_session_reused(ssl) != 0) {
    return IoError{ErrorKind::invalid_data, "TLS handshake failed: unexpected resumed session"};
  }
  return stream;
}

TlsClientStream::TlsClientStream(Socket socket, ssl_st* ssl, std::unique_ptr<VerifyContext> verify)
    : socket_(std::move(socket)), ssl_(ssl), verify_(std::move(verify)) {}

TlsClientStream::~TlsClientStream() {
  if (ssl_ != nullptr) {
    SSL_set_quiet_shutdown(ssl_, 1);  // no close_notify
    SSL_free(ssl_);
  }
  // socket_ closes itself
}

Result<std::size_t> TlsClientStream::read(std::span<std::uint8_t> buf) {
  return tls_read(ssl_, buf);
}

Result<std::size_t> TlsClientStream::read_within(std::span<std::uint8_t> buf,
                                                 std::chrono::nanoseconds limit) {
  BIO* bio = SSL_get_rbio(ssl_);
  set_socket_bio_deadline(
      bio, std::chrono::steady_clock::now() +
               std::chrono::duration_cast<std::chrono::steady_clock::duration>(limit));
  Result<std::size_t> got = tls_read(ssl_, buf);
  set_socket_bio_deadline(bio, std::nullopt);
  return got;
}

Result<bool> TlsClientStream::bytes_waiting() {
  if (SSL_pending(ssl_) > 0) return true;
  // Only bytes on the socket go to TLS: the end of the stream is left for the next read
  // to meet as it would have.
  std::uint8_t probe = 0;
  const ssize_t raw = ::recv(socket_.fd(), &probe, 1, MSG_PEEK | MSG_DONTWAIT);
  if (raw <= 0) return false;
  BIO* bio = SSL_get_rbio(ssl_);
  set_socket_bio_deadline(bio, std::chrono::steady_clock::now());  // look, never wait
  ERR_clear_error();
  std::uint8_t byte = 0;
  const int n = SSL_peek(ssl_, &byte, 1);
  set_socket_bio_deadline(bio, std::nullopt);
  if (n > 0) return true;
  // No application data yet, only part of a record, or a closed or broken stream: the
  // exchange that follows meets the last two as it would have.
  ERR_clear_error();
  return false;
}

Status TlsClientStream::write_all(std::span<const std::uint8_t> bytes) {
  return tls_write_all(ssl_, bytes);
}

std::string_view TlsClientStream::negotiated_protocol() const {
  const unsigned char* data = nullptr;
  unsigned int len = 0;
  SSL_get0_alpn_selected(ssl_, &data, &len);
  if (data == nullptr) return {};
  return {reinterpret_cast<const char*>(data), len};
}

}  // namespace net
