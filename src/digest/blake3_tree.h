// BLAKE3 of a picture that changes in places from frame to frame. It keeps the chaining
// values of the 128 KiB subtrees of the bytes it last committed, so the digest of a new
// version that differs only inside known byte ranges rehashes just the subtrees holding
// them and merges the kept values of the rest: the cost follows the change, and the digest
// is the standard one. A computed digest becomes the kept state only on commit(), so a
// version that is then refused leaves the kept values as they were.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "digest/digest.h"

namespace digest {

class Blake3Tree {
 public:
  struct Range {
    std::size_t begin = 0;  // byte offsets, end excluded
    std::size_t end = 0;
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

 private:
  std::vector<std::uint8_t> kept_;     // chaining values of the committed bytes
  std::vector<std::uint8_t> pending_;  // those of the last digest
  std::size_t kept_len_ = 0;
  std::size_t pending_len_ = 0;
  bool has_kept_ = false;
  bool has_pending_ = false;
};

}  // namespace digest
