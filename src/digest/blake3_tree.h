// BLAKE3 of a picture that changes in places from frame to frame. It keeps the chaining
// values of the 1 KiB chunks and of the 128 KiB subtrees of the bytes it last committed, so
// the digest of a new version that differs only inside known byte ranges rehashes just the
// chunks holding them (a whole subtree when more than a third of it changed, which hashes
// faster than its scattered chunks), merges each touched subtree again from its chunk values
// and merges the kept values of the rest: the cost follows the changed area (a rectangle's
// rows, not the span from its first row to its last), and the digest is the standard one.
// A computed digest becomes the kept state only on commit(), so a version that is then
// refused leaves the kept values as they were.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "digest/digest.h"

namespace digest {

class Blake3Tree {
 public:
  // Byte offsets [begin, end) (end excluded), repeated `rows` times, `stride` bytes apart:
  // one rectangle of a picture whose rows are `stride` bytes long.
  struct Range {
    std::size_t begin = 0;
    std::size_t end = 0;
    std::size_t rows = 1;
    std::size_t stride = 0;
  };

  // Digest of `bytes`, all of it hashed.
  Digest all(std::span<const std::uint8_t> bytes);
  // Digest of `bytes`, which differ from the committed bytes only inside `changed`. Hashes
  // everything when nothing of this length is committed.
  Digest changed(std::span<const std::uint8_t> bytes, std::span<const Range> changed);
  // The bytes of the last digest are the picture now; their values are kept.
  void commit();
  // Nothing is kept (the picture changed in a way this tree did not see).
  void clear();

  // Bytes the last digest hashed afresh (chunks; the merges of kept values not counted).
  std::size_t rehashed_bytes() const { return rehashed_; }

 private:
  struct Values {
    std::vector<std::uint8_t> chunks;    // chaining values of every chunk
    std::vector<std::uint8_t> subtrees;  // chaining values of every subtree
    std::size_t len = 0;
  };

  Values kept_;                      // of the committed bytes
  Values pending_;                   // of the last digest
  std::vector<std::uint8_t> dirty_;  // one flag a chunk, scratch of changed()
  std::size_t rehashed_ = 0;
  bool has_kept_ = false;
  bool has_pending_ = false;
};

}  // namespace digest
