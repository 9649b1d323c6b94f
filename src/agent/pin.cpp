/*
 * Compares hex text exactly, so an expected pin of another length or spelling never matches.
 */
#include "agent/pin.h"

#include "digest/digest.h"

namespace agent {

net::Status Pin::verify_server_cert(std::span<const std::uint8_t> leaf_der) const {
  if (digest::to_hex(digest::sha256(leaf_der)) == expected_) return {};
  return net::IoError{net::ErrorKind::invalid_data, kPinMismatch};
}

}  // namespace agent
