// SHA-256 through OpenSSL's EVP interface, which picks the processor's SHA instructions.
#include <openssl/evp.h>

#include "digest/digest.h"

namespace digest {
namespace {

// Fetched once and kept for the life of the process.
const EVP_MD* sha256_md() {
  static const EVP_MD* const md = [] {
    const EVP_MD* fetched = EVP_MD_fetch(nullptr, "SHA256", nullptr);
    return fetched != nullptr ? fetched : EVP_sha256();
  }();
  return md;
}

}  // namespace

Digest sha256(std::span<const std::uint8_t> bytes) {
  Digest d{};
  unsigned int size = 0;
  // Fails only when OpenSSL cannot allocate; the all-zero result then matches no real
  // digest, so a comparison against one fails instead of passing.
  if (EVP_Digest(bytes.data(), bytes.size(), d.data(), &size, sha256_md(), nullptr) != 1 ||
      size != d.size()) {
    d.fill(0);
  }
  return d;
}

}  // namespace digest
