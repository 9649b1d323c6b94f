/*
 * Hashes the server's leaf certificate; on a mismatch with the pin, refused_ is set before the
 * error returns.
 */
#include "net/certificate_pin.h"

#include "digest/digest.h"

namespace net {

Status CertificatePin::verify_server_cert(std::span<const std::uint8_t> leaf_der) const {
  if (digest::to_hex(digest::sha256(leaf_der)) == expected_) return {};
  refused_.store(true);
  return IoError{ErrorKind::invalid_data, mismatch_};
}

}  // namespace net
