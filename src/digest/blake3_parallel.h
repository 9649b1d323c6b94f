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

}  // namespace digest::detail
