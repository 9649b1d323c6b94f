// Standard BLAKE3 (unkeyed, 32-byte output) computed as independent subtrees on the worker
// pool. The input is cut into subtrees of a power-of-two number of 1024-byte chunks; each is
// a node of the standard tree, so their chaining values merge into the same root digest the
// one-thread hasher gives.
#pragma once

#include <cstddef>
#include <span>

#include "digest/digest.h"

namespace digest::detail {

// 128 KiB a job: about 190 jobs for a 3840 x 2160 RGB canvas, so the threads stay evenly busy.
inline constexpr std::size_t kMaxSubtreeChunks = 128;

struct Blake3Split {
  std::size_t subtree_chunks;  // chunks of one pool job: a power of two, 1..kMaxSubtreeChunks
  std::size_t min_pool_bytes;  // shorter inputs are hashed on the caller's thread alone
};

// What digest::blake3 uses: below 2 MiB waking the workers costs more than it saves. Tests
// pass smaller splits to push short inputs through the pool.
inline constexpr Blake3Split kDefaultSplit{kMaxSubtreeChunks, std::size_t{2} << 20};

Digest blake3_split(std::span<const std::uint8_t> bytes, Blake3Split split);

// The subtrees of the default split, for callers that keep their chaining values: how many
// an input of `len` bytes has (0 when it is hashed as one piece), the chaining values of
// the listed ones (32 bytes each at cvs + index × 32; on the pool when they are many), and
// the digest those values merge into (`cvs` is left as it was). With `chunk_values`, the
// values of the listed subtrees' 1 KiB chunks are written there as well, 32 bytes each at
// chunk_values + chunk index × 32.
inline constexpr std::size_t kChunkBytes = 1024;
inline constexpr std::size_t kSubtreeBytes = kMaxSubtreeChunks * kChunkBytes;
std::size_t subtree_count(std::size_t len);
void subtree_cvs(std::span<const std::uint8_t> bytes, std::span<const std::size_t> indices,
                 std::uint8_t* cvs, std::uint8_t* chunk_values = nullptr);
Digest merge_cvs(const std::uint8_t* cvs, std::size_t n);

// For the listed subtrees: recomputes the values of their chunks flagged in `dirty` (one
// byte a chunk of `bytes`, non-zero when changed; `dirty_chunks` flagged in all), then
// each subtree's value from its chunk values. On the pool when the work is large.
void rehash_chunks(std::span<const std::uint8_t> bytes, std::span<const std::size_t> indices,
                   const std::uint8_t* dirty, std::size_t dirty_chunks, std::uint8_t* chunk_values,
                   std::uint8_t* cvs);

}  // namespace digest::detail
