// A certificate pin, installed as a TLS client's only certificate check: the lower-case hex
// SHA-256 of the server's end-entity certificate (DER) must equal the expected text byte
// for byte. The agent's invitations and the file service's receive invitations both carry
// such a pin; each names its own mismatch message.
//
// The pin is shared by a client configuration and its connections. Apart from refused()
// it never changes; refused() is set (atomically, from whichever thread ran the handshake)
// when a certificate did not match, so a caller tells a pin mismatch from any other failed
// handshake by this value instead of by the error's text.
#pragma once

#include <atomic>
#include <cstdint>
#include <span>
#include <string>

#include "net/io_result.h"
#include "net/tls_client.h"

namespace net {

class CertificatePin final : public CertificateVerifier {
 public:
  // `mismatch` is the invalid_data message of a refused certificate (no digest in it).
  CertificatePin(std::string expected, std::string mismatch)
      : expected_(std::move(expected)), mismatch_(std::move(mismatch)) {}

  const std::string& expected() const { return expected_; }
  // True once a certificate was refused.
  bool refused() const { return refused_.load(); }

  Status verify_server_cert(std::span<const std::uint8_t> leaf_der) const override;

 private:
  std::string expected_;
  std::string mismatch_;
  mutable std::atomic<bool> refused_{false};
};

}  // namespace net
