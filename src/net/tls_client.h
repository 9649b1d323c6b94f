// The TLS client stream (OpenSSL 3): TLS 1.3 preferred, 1.2 accepted, the given
// application protocols offered, no server name sent, and a caller-supplied verifier as
// the only check of the server's certificate (no trust store, names or dates). The
// handshake signatures are still verified against the certificate's key by OpenSSL.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "net/channel.h"
#include "net/io_result.h"
#include "net/tcp.h"

struct ssl_st;
struct ssl_ctx_st;

namespace net {

// Accepts or refuses the server's end-entity certificate (its DER bytes). Its failure
// ends the handshake and is what the handshake reports.
class CertificateVerifier {
 public:
  virtual ~CertificateVerifier() = default;
  virtual Status verify_server_cert(std::span<const std::uint8_t> leaf_der) const = 0;
};

struct TlsClientOptions {
  std::vector<std::string> protocols;                   // offered, in order; 1-255 bytes
  std::shared_ptr<const CertificateVerifier> verifier;  // required
};

class TlsClientStream;

// A client configuration; shared read-only by the connections made from it.
class TlsClientConfig {
 public:
  // Fails (kind other) when OpenSSL refuses the configuration.
  static Result<TlsClientConfig> create(TlsClientOptions options);

  TlsClientConfig(TlsClientConfig&& other) noexcept;
  TlsClientConfig& operator=(TlsClientConfig&& other) noexcept;
  TlsClientConfig(const TlsClientConfig&) = delete;
  TlsClientConfig& operator=(const TlsClientConfig&) = delete;
  ~TlsClientConfig();

  // Runs the handshake on `socket`, blocking, all of it within `limit` (a peer that sends
  // its handshake a byte at a time cannot stretch it): past it the handshake fails with
  // timed_out. The stream owns the socket; on failure the socket is closed. A peer without
  // a certificate or a resumed session is refused.
  Result<std::unique_ptr<TlsClientStream>> connect(
      Socket socket, std::chrono::milliseconds limit = kDefaultSocketTimeout) const;

 private:
  TlsClientConfig(ssl_ctx_st* ctx, std::shared_ptr<const CertificateVerifier> verifier)
      : ctx_(ctx), verifier_(std::move(verifier)) {}
  ssl_ctx_st* ctx_ = nullptr;
  std::shared_ptr<const CertificateVerifier> verifier_;
};

// An established TLS connection and the socket under it. Destroying it drops the TLS
// state and closes the socket without a close_notify.
class TlsClientStream final : public Channel {
 public:
  ~TlsClientStream() override;
  TlsClientStream(const TlsClientStream&) = delete;
  TlsClientStream& operator=(const TlsClientStream&) = delete;

  // 0 at the end of the stream, also when the peer closed without a close_notify.
  Result<std::size_t> read(std::span<std::uint8_t> buf) override;
  Status write_all(std::span<const std::uint8_t> bytes) override;
  Status flush() override { return {}; }  // writes go straight to the socket
  // One read that waits at most `limit` in all, however the records trickle in.
  Result<std::size_t> read_within(std::span<std::uint8_t> buf,
                                  std::chrono::nanoseconds limit) override;
  // Application data already decrypted or ready on the socket; records that carry none
  // (session tickets, say) are consumed on the way.
  Result<bool> bytes_waiting() override;

  // The application protocol the server selected; empty when none.
  std::string_view negotiated_protocol() const;

  struct VerifyContext;  // per-connection state of the certificate check

 private:
  friend class TlsClientConfig;
  TlsClientStream(Socket socket, ssl_st* ssl, std::unique_ptr<VerifyContext> verify);

  Socket socket_;
  ssl_st* ssl_ = nullptr;
  std::unique_ptr<VerifyContext> verify_;
};

}  // namespace net
