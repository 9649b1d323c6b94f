// BLAKE3 subtree driver on the reference implementation's compression kernels. Chunks go
// through blake3_hash_many (many chunks at once with SIMD), the last partial chunk through
// blake3_compress_in_place, and each level of parents is compressed pairwise, an odd last
// chaining value moving up unchanged: with the tree's left subtrees always a power of two
// of chunks, that is exactly the standard tree, so the ROOT flag goes only on the final
// compression.
#include "digest/blake3_parallel.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <new>
#include <span>
#include <vector>

extern "C" {
#include "blake3_impl.h"
}

#include "digest/worker_pool.h"

namespace digest::detail {
namespace {

constexpr std::size_t kChunk = BLAKE3_CHUNK_LEN;
constexpr std::size_t kBlock = BLAKE3_BLOCK_LEN;
constexpr std::size_t kCv = BLAKE3_OUT_LEN;
constexpr std::size_t kParentBatch = 32;  // parents handed to one blake3_hash_many call
constexpr std::size_t kStackSubtrees = 32;
constexpr std::size_t kRehashPoolBytes = std::size_t{256} << 10;

constexpr std::uint8_t flags(int f) { return static_cast<std::uint8_t>(f); }

// Chaining value of one chunk of 0..1024 bytes; `extra` is ROOT when the chunk is the input.
void chunk_cv(const std::uint8_t* in, std::size_t len, std::uint64_t counter, int extra,
              std::uint8_t* out) {
  std::uint32_t cv[8];
  std::memcpy(cv, IV, sizeof cv);
  int start = CHUNK_START;
  for (; len > kBlock; in += kBlock, len -= kBlock) {
    blake3_compress_in_place(cv, in, kBlock, counter, flags(start));
    start = 0;
  }
  std::uint8_t last[kBlock] = {};
  if (len > 0) std::memcpy(last, in, len);
  blake3_compress_in_place(cv, last, static_cast<std::uint8_t>(len), counter,
                           flags(start | CHUNK_END | extra));
  store_cv_words(out, cv);
}

// Writes the chaining values of the chunks of `in` (1..kMaxSubtreeChunks chunks, the last
// may be partial) and returns how many.
std::size_t chunk_cvs(const std::uint8_t* in, std::size_t len, std::uint64_t counter,
                      std::uint8_t* out) {
  std::array<const std::uint8_t*, kMaxSubtreeChunks> chunks;
  const std::size_t full = len / kChunk;
  for (std::size_t i = 0; i < full; ++i) chunks[i] = in + i * kChunk;
  if (full > 0) {
    blake3_hash_many(chunks.data(), full, kChunk / kBlock, IV, counter, true, 0, flags(CHUNK_START),
                     flags(CHUNK_END), out);
  }
  if (len % kChunk == 0) return full;
  chunk_cv(in + full * kChunk, len % kChunk, counter + full, 0, out + full * kCv);
  return full + 1;
}

// One level of parents over n >= 2 chaining values; returns the number written to `out`.
std::size_t parent_level(const std::uint8_t* cvs, std::size_t n, std::uint8_t* out) {
  const std::size_t pairs = n / 2;
  std::array<const std::uint8_t*, kParentBatch> blocks;
  for (std::size_t done = 0; done < pairs;) {
    const std::size_t m = std::min(kParentBatch, pairs - done);
    for (std::size_t i = 0; i < m; ++i) blocks[i] = cvs + (done + i) * 2 * kCv;
    blake3_hash_many(blocks.data(), m, 1, IV, 0, false, flags(PARENT), 0, 0, out + done * kCv);
    done += m;
  }
  if (n % 2 == 0) return pairs;
  std::memcpy(out + pairs * kCv, cvs + (n - 1) * kCv, kCv);
  return pairs + 1;
}

// Merges n >= 1 chaining values in `a` (`b` holds (n + 1) / 2) into one: the subtree's
// chaining value, or the digest when `root` (then n >= 2).
void merge(std::uint8_t* a, std::uint8_t* b, std::size_t n, bool root, std::uint8_t* out) {
  while (n > (root ? 2 : 1)) {
    n = parent_level(a, n, b);
    std::swap(a, b);
  }
  if (!root) {
    std::memcpy(out, a, kCv);
    return;
  }
  std::uint32_t cv[8];
  std::memcpy(cv, IV, sizeof cv);
  blake3_compress_in_place(cv, a, kBlock, 0, flags(PARENT | ROOT));
  store_cv_words(out, cv);
}

// Chunks of a subtree (or of the whole input, as root) into one value; with `kept`, the
// chunks' own values are written there too.
void subtree(const std::uint8_t* in, std::size_t len, std::uint64_t counter, bool root,
             std::uint8_t* out, std::uint8_t* kept = nullptr) {
  std::array<std::uint8_t, kMaxSubtreeChunks * kCv> cvs;
  std::array<std::uint8_t, kMaxSubtreeChunks / 2 * kCv> scratch;
  const std::size_t n = chunk_cvs(in, len, counter, cvs.data());
  if (kept != nullptr) std::memcpy(kept, cvs.data(), n * kCv);
  merge(cvs.data(), scratch.data(), n, root, out);
}

struct Subtrees {
  const std::uint8_t* in;
  std::size_t len;
  std::size_t chunks;  // per subtree
  std::uint8_t* cvs;
  std::uint8_t* chunk_values = nullptr;  // all chunks' values, or none kept

  void operator()(std::size_t i) const {
    const std::size_t offset = i * chunks * kChunk;
    subtree(in + offset, std::min(chunks * kChunk, len - offset), i * chunks, false, cvs + i * kCv,
            chunk_values == nullptr ? nullptr : chunk_values + i * chunks * kCv);
  }
};

// A subtree whose marked chunks changed: their values are recomputed in runs of neighbours
// (one SIMD call a run), then all of its chunk values merge into the subtree's value again.
struct DirtySubtrees {
  std::span<const std::uint8_t> bytes;
  std::span<const std::size_t> indices;
  const std::uint8_t* dirty;  // one flag a chunk
  std::uint8_t* chunk_values;
  std::uint8_t* cvs;

  void operator()(std::size_t k) const {
    const std::size_t s = indices[k];
    const std::size_t total = (bytes.size() + kChunk - 1) / kChunk;
    const std::size_t first = s * kMaxSubtreeChunks;
    const std::size_t last = std::min(total, first + kMaxSubtreeChunks);
    for (std::size_t c = first; c < last;) {
      if (dirty[c] == 0) {
        ++c;
        continue;
      }
      std::size_t end = c + 1;
      while (end < last && dirty[end] != 0) ++end;
      const std::size_t offset = c * kChunk;
      chunk_cvs(bytes.data() + offset, std::min(end * kChunk, bytes.size()) - offset, c,
                chunk_values + c * kCv);
      c = end;
    }
    std::array<std::uint8_t, kMaxSubtreeChunks * kCv> work;
    std::array<std::uint8_t, kMaxSubtreeChunks / 2 * kCv> scratch;
    std::memcpy(work.data(), chunk_values + first * kCv, (last - first) * kCv);
    merge(work.data(), scratch.data(), last - first, false, cvs + s * kCv);
  }
};

}  // namespace

Digest blake3_split(std::span<const std::uint8_t> bytes, Blake3Split split) {
  // The kernels' processor check caches its answer in a plain global: settle it once here,
  // before any worker can read it.
  static const bool kernels_chosen = blake3_simd_degree() > 0;
  static_cast<void>(kernels_chosen);
  Digest d;
  const std::uint8_t* const in = bytes.data();
  const std::size_t len = bytes.size();
  if (len <= kChunk) {
    chunk_cv(in, len, 0, ROOT, d.data());
    return d;
  }
  const std::size_t chunks =
      std::bit_floor(std::clamp<std::size_t>(split.subtree_chunks, 1, kMaxSubtreeChunks));
  if (len <= chunks * kChunk) {
    subtree(in, len, 0, true, d.data());
    return d;
  }

  // Chaining values of the subtrees, then room to merge them.
  const std::size_t n = (len + chunks * kChunk - 1) / (chunks * kChunk);
  const std::size_t room = (n + (n + 1) / 2) * kCv;
  std::array<std::uint8_t, (kStackSubtrees + kStackSubtrees / 2) * kCv> local;
  std::vector<std::uint8_t> heap;
  std::uint8_t* cvs = local.data();
  if (room > local.size()) {
    try {
      heap.resize(room);
    } catch (const std::bad_alloc&) {
      return blake3_single_thread(bytes);
    }
    cvs = heap.data();
  }

  Subtrees job{in, len, chunks, cvs};
  if (len >= split.min_pool_bytes) {
    run_jobs(n, job);
  } else {
    for (std::size_t i = 0; i < n; ++i) job(i);
  }
  merge(cvs, cvs + n * kCv, n, true, d.data());
  return d;
}

std::size_t subtree_count(std::size_t len) {
  return len <= kSubtreeBytes ? 0 : (len + kSubtreeBytes - 1) / kSubtreeBytes;
}

void subtree_cvs(std::span<const std::uint8_t> bytes, std::span<const std::size_t> indices,
                 std::uint8_t* cvs, std::uint8_t* chunk_values) {
  static const bool kernels_chosen = blake3_simd_degree() > 0;  // as in blake3_split
  static_cast<void>(kernels_chosen);
  const Subtrees all{bytes.data(), bytes.size(), kMaxSubtreeChunks, cvs, chunk_values};
  auto job = [&](std::size_t k) { all(indices[k]); };
  if (indices.size() * kSubtreeBytes >= kDefaultSplit.min_pool_bytes) {
    run_jobs(indices.size(), job);
  } else {
    for (std::size_t k = 0; k < indices.size(); ++k) job(k);
  }
}

void rehash_chunks(std::span<const std::uint8_t> bytes, std::span<const std::size_t> indices,
                   const std::uint8_t* dirty, std::size_t dirty_chunks, std::uint8_t* chunk_values,
                   std::uint8_t* cvs) {
  static const bool kernels_chosen = blake3_simd_degree() > 0;  // as in blake3_split
  static_cast<void>(kernels_chosen);
  DirtySubtrees job{bytes, indices, dirty, chunk_values, cvs};
  // Each subtree also merges its 128 values again: about an eighth of hashing it whole.
  // Scattered chunks hash a few at a time, far slower than whole subtrees, so the pool
  // pays off for less work than in blake3_split.
  const std::size_t work = dirty_chunks * kChunk + indices.size() * kSubtreeBytes / 8;
  if (work >= kRehashPoolBytes && indices.size() > 1) {
    run_jobs(indices.size(), job);
  } else {
    for (std::size_t k = 0; k < indices.size(); ++k) job(k);
  }
}

Digest merge_cvs(const std::uint8_t* cvs, std::size_t n) {
  std::vector<std::uint8_t> work(cvs, cvs + n * kCv);
  work.resize((n + (n + 1) / 2) * kCv);
  Digest d;
  merge(work.data(), work.data() + n * kCv, n, true, d.data());
  return d;
}

}  // namespace digest::detail
