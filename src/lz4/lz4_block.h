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

}  // namespace lz4
