#include "host/sample_ring.h"

#include <algorithm>

namespace host {

void SampleRing::write(std::span<const std::int16_t> samples) {
  std::lock_guard lock(mutex_);
  const std::size_t capacity = samples_.size();
  if (samples.size() > capacity) samples = samples.last(capacity);
  for (const std::int16_t s : samples) samples_[written_++ % capacity] = s;
}

std::uint64_t SampleRing::end() const {
  std::lock_guard lock(mutex_);
  return written_;
}

std::vector<std::int16_t> SampleRing::read(std::uint64_t& position, std::size_t max) const {
  std::lock_guard lock(mutex_);
  const std::uint64_t limit = std::min<std::uint64_t>(max, samples_.size());
  if (position > written_) position = written_;
  if (written_ - position > limit) position = written_ - limit;
  std::vector<std::int16_t> out;
  out.reserve(static_cast<std::size_t>(written_ - position));
  for (; position < written_; ++position) out.push_back(samples_[position % samples_.size()]);
  return out;
}

}  // namespace host
