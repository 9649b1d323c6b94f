// Digests of whole pictures: SHA-256 and BLAKE3 (standard, unkeyed, 32 bytes), and their
// text form of 64 lower-case hexadecimal characters.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace digest {

using Digest = std::array<std::uint8_t, 32>;

// Two lower-case hex characters a byte, first byte first (a digest gives 64).
std::string to_hex(std::span<const std::uint8_t> bytes);

Digest sha256(std::span<const std::uint8_t> bytes);

// BLAKE3 using the shared worker pool for large inputs (the pool starts on first use and
// its threads only read `bytes` during the call).
Digest blake3(std::span<const std::uint8_t> bytes);

// BLAKE3 on the calling thread only (the yardstick for the multi-threaded update).
Digest blake3_single_thread(std::span<const std::uint8_t> bytes);

}  // namespace digest
