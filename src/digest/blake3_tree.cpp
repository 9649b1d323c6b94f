/*
 * Keeps two sets of chaining values: kept_ for the committed bytes and pending_ for the last
 * digest. all() fills pending_ from scratch; changed() copies kept_ into it, then recomputes only
 * what the flagged chunks touch. commit() swaps the two sets, so it has to follow the digest of
 * the version being accepted.
 */
#include "digest/blake3_tree.h"

#include <algorithm>
#include <numeric>
#include <utility>

#include "digest/blake3_parallel.h"

namespace digest {

namespace {
constexpr std::size_t kCv = 32;
constexpr std::size_t kScatterCost = 3;  // a lone chunk against one in a run of neighbours

std::size_t chunk_count(std::size_t len) {
  return (len + detail::kChunkBytes - 1) / detail::kChunkBytes;
}
}  // namespace

Digest Blake3Tree::all(std::span<const std::uint8_t> bytes) {
  const std::size_t n = detail::subtree_count(bytes.size());
  has_pending_ = n > 0;
  rehashed_ = bytes.size();
  // Up to 131,072 bytes there are no subtrees; one byte more gives two, so merge_cvs below gets at
  // least two values.
  if (n == 0) return blake3(bytes);  // one piece: nothing worth keeping
  std::vector<std::size_t> every(n);
  std::iota(every.begin(), every.end(), std::size_t{0});
  pending_.subtrees.resize(n * kCv);
  pending_.chunks.resize(chunk_count(bytes.size()) * kCv);
  pending_.len = bytes.size();
  detail::subtree_cvs(bytes, every, pending_.subtrees.data(), pending_.chunks.data());
  return detail::merge_cvs(pending_.subtrees.data(), n);
}

Digest Blake3Tree::changed(std::span<const std::uint8_t> bytes, std::span<const Range> changed) {
  const std::size_t n = detail::subtree_count(bytes.size());
  if (n == 0 || !has_kept_ || kept_.len != bytes.size()) return all(bytes);
  const std::size_t chunks = chunk_count(bytes.size());
  dirty_.assign(chunks, 0);
  std::size_t dirty_chunks = 0;
  for (const Range& r : changed) {
    if (r.begin >= r.end) continue;
    for (std::size_t row = 0; row < r.rows; ++row) {
      const std::size_t begin = r.begin + row * r.stride;
      // Later rows start no earlier, so the rest lie past the end too.
      if (begin >= bytes.size()) break;
      const std::size_t end = std::min(bytes.size(), r.end + row * r.stride);
      // `end` is excluded, hence end - 1: bytes 1000 to 1030 touch chunks 0 and 1. Overlapping
      // ranges count a chunk once.
      for (std::size_t c = begin / detail::kChunkBytes; c <= (end - 1) / detail::kChunkBytes; ++c) {
        dirty_chunks += dirty_[c] == 0;
        dirty_[c] = 1;
      }
    }
  }
  std::vector<std::size_t> indices;
  for (std::size_t s = 0; s < n; ++s) {
    const auto first = dirty_.begin() + static_cast<std::ptrdiff_t>(s * detail::kMaxSubtreeChunks);
    const auto last = dirty_.begin() + static_cast<std::ptrdiff_t>(
                                           std::min(chunks, (s + 1) * detail::kMaxSubtreeChunks));
    const auto count = static_cast<std::size_t>(std::count(first, last, 1));
    if (count == 0) continue;
    indices.push_back(s);
    // Scattered chunks are hashed a few at a time, several times slower a byte than a run
    // of neighbours: past a third of a subtree, hashing all of it is cheaper.
    const auto size = static_cast<std::size_t>(last - first);
    // In a full subtree of 128 chunks, 43 flagged ones (129 > 128) mark all of it, while 42 (126)
    // do not.
    if (count * kScatterCost > size) {
      std::fill(first, last, 1);
      dirty_chunks += size - count;
    }
  }
  // Untouched subtrees carry over through these copies, and kept_ stays intact should this version
  // never be committed.
  pending_.chunks = kept_.chunks;  // same sizes: copies without allocating
  pending_.subtrees = kept_.subtrees;
  pending_.len = bytes.size();
  has_pending_ = true;
  // The last chunk may be partial, so the product can exceed the input's length.
  rehashed_ = std::min(bytes.size(), dirty_chunks * detail::kChunkBytes);
  detail::rehash_chunks(bytes, indices, dirty_.data(), dirty_chunks, pending_.chunks.data(),
                        pending_.subtrees.data());
  return detail::merge_cvs(pending_.subtrees.data(), n);
}

// Without a pending set, as after a one-piece digest or a second commit in a row, the kept values
// are dropped and the next changed() hashes everything.
void Blake3Tree::commit() {
  if (!has_pending_) {
    clear();
    return;
  }
  std::swap(kept_, pending_);
  has_kept_ = true;
  has_pending_ = false;
}

void Blake3Tree::clear() {
  has_kept_ = false;
  has_pending_ = false;
}

}  // namespace digest
