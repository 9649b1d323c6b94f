// Digest text and the BLAKE3 entry points; SHA-256 lives in sha256.cpp, the multi-threaded
// BLAKE3 driver in blake3_parallel.cpp.
#include "digest/digest.h"

#include <blake3.h>

#include "digest/blake3_parallel.h"

namespace digest {

std::string to_hex(std::span<const std::uint8_t> bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text(2 * bytes.size(), '\0');
  char* out = text.data();
  for (const std::uint8_t b : bytes) {
    *out++ = kHex[b >> 4];
    *out++ = kHex[b & 15];
  }
  return text;
}

Digest blake3(std::span<const std::uint8_t> bytes) {
  return detail::blake3_split(bytes, detail::kDefaultSplit);
}

Digest blake3_single_thread(std::span<const std::uint8_t> bytes) {
  blake3_hasher hasher;
  blake3_hasher_init(&hasher);
  blake3_hasher_update(&hasher, bytes.data(), bytes.size());
  Digest d;
  blake3_hasher_finalize(&hasher, d.data(), d.size());
  return d;
}

}  // namespace digest
