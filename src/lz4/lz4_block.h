// LZ4 block format (no frame header, size prefix or checksum), as frame patches carry it.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace lz4 {

// Decompresses one block into `out`; true only when the block is well formed, never writes
// past `out`, and fills exactly out.size() bytes.
bool decompress_exact(std::span<const std::uint8_t> block, std::span<std::uint8_t> out);

// Compresses `bytes` as one block; empty only when the input is too large for the format
// (an empty input gives a one-byte block).
std::vector<std::uint8_t> compress(std::span<const std::uint8_t> bytes);

// The same block written into `buffer`, which only grows (to the format's bound for the
// input) and is never cleared first, so a buffer kept from block to block costs no
// filling; the block is the returned start of it, empty as for compress.
std::span<const std::uint8_t> compress_into(std::span<const std::uint8_t> bytes,
                                            std::vector<std::uint8_t>& buffer);

}  // namespace lz4
