// The certificate pin of an AI invitation, installed as the TLS client's only certificate
// check: the lower-case hex SHA-256 of the server's end-entity certificate (DER) must
// equal the expected text byte for byte. Immutable; shared by the configuration and its
// connections.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "net/io_result.h"
#include "net/tls_client.h"

namespace agent {

inline constexpr const char* kPinMismatch = "AI invitation certificate mismatch";

class Pin final : public net::CertificateVerifier {
 public:
  explicit Pin(std::string expected) : expected_(std::move(expected)) {}

  const std::string& expected() const { return expected_; }

  // Accepts the certificate when its digest equals the pin; otherwise fails with
  // invalid_data "AI invitation certificate mismatch" (no digest in the message).
  net::Status verify_server_cert(std::span<const std::uint8_t> leaf_der) const override;

 private:
  std::string expected_;
};

}  // namespace agent
