// zlib streams (RFC 1950): inflate with a cap on the output, and deflate for senders.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace zlib_stream {

// Inflates `stream`, reading at most `cap` bytes of output into `out`. Returns false when
// the stream is malformed, fails its checksum, or ends early while fewer than `cap` bytes
// came out. Reaching `cap` before the stream's end is not an error: `out` then holds
// exactly `cap` bytes and the rest is never produced.
bool inflate_capped(std::span<const std::uint8_t> stream, std::size_t cap,
                    std::vector<std::uint8_t>& out);

// Deflates `bytes` into one zlib stream; empty when `level` is not a zlib level.
std::vector<std::uint8_t> deflate(std::span<const std::uint8_t> bytes, int level = 6);

}  // namespace zlib_stream
