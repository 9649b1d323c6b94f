#include "digest/blake3_tree.h"

#include <algorithm>
#include <numeric>

#include "digest/blake3_parallel.h"

namespace digest {

namespace {
constexpr std::size_t kCv = 32;
}

Digest Blake3Tree::all(std::span<const std::uint8_t> bytes) {
  const std::size_t n = detail::subtree_count(bytes.size());
  has_pending_ = n > 0;
  if (n == 0) return blake3(bytes);  // one piece: nothing worth keeping
  std::vector<std::size_t> every(n);
  std::iota(every.begin(), every.end(), std::size_t{0});
  pending_.resize(n * kCv);
  pending_len_ = bytes.size();
  detail::subtree_cvs(bytes, every, pending_.data());
  return detail::merge_cvs(pending_.data(), n);
}

Digest Blake3Tree::changed(std::span<const std::uint8_t> bytes, std::span<const Range> changed) {
  const std::size_t n = detail::subtree_count(bytes.size());
  if (n == 0 || !has_kept_ || kept_len_ != bytes.size()) return all(bytes);
  std::vector<bool> dirty(n, false);
  for (const Range& r : changed) {
    if (r.begin >= r.end) continue;
    const std::size_t first = r.begin / detail::kSubtreeBytes;
    const std::size_t last = std::min(n - 1, (r.end - 1) / detail::kSubtreeBytes);
    for (std::size_t i = first; i <= last; ++i) dirty[i] = true;
  }
  std::vector<std::size_t> indices;
  for (std::size_t i = 0; i < n; ++i) {
    if (dirty[i]) indices.push_back(i);
  }
  pending_ = kept_;
  pending_len_ = bytes.size();
  has_pending_ = true;
  detail::subtree_cvs(bytes, indices, pending_.data());
  return detail::merge_cvs(pending_.data(), n);
}

void Blake3Tree::commit() {
  if (!has_pending_) {
    clear();
    return;
  }
  std::swap(kept_, pending_);
  kept_len_ = pending_len_;
  has_kept_ = true;
  has_pending_ = false;
}

void Blake3Tree::clear() {
  has_kept_ = false;
  has_pending_ = false;
}

}  // namespace digest
