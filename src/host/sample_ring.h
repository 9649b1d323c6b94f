// The last second of captured sound, shared by every viewer of a share. The capture thread
// writes; each viewer reads from its own position, and a viewer that fell behind skips to
// the newest samples, so sound never lags the picture by more than one frame's worth.
// Thread-safe.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <span>
#include <vector>

namespace host {

class SampleRing {
 public:
  explicit SampleRing(std::size_t capacity) : samples_(capacity) {}

  void write(std::span<const std::int16_t> samples);
  // The number of samples written so far: a new reader starts here.
  std::uint64_t end() const;
  // The samples after `position`, at most `max` of them (the newest when more are there);
  // `position` moves past what was read.
  std::vector<std::int16_t> read(std::uint64_t& position, std::size_t max) const;

 private:
  mutable std::mutex mutex_;
  std::vector<std::int16_t> samples_;
  std::uint64_t written_ = 0;
};

}  // namespace host
