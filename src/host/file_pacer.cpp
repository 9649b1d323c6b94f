#include "host/file_pacer.h"

#include <algorithm>

namespace host {

std::chrono::nanoseconds Pacer::duration(std::uint64_t bytes) const {
  // bytes stays below 2^34 here (chunks and bursts), so the product fits in 64 bits.
  return std::chrono::nanoseconds(static_cast<std::int64_t>(bytes * 1'000'000'000ull / rate_));
}

std::chrono::nanoseconds Pacer::reserve(std::uint64_t bytes, Clock::time_point now) {
  // An idle sender earns at most one burst of credit.
  const Clock::time_point earliest = now - duration(burst_);
  Clock::time_point start = free_ ? std::max(*free_, earliest) : earliest;
  free_ = start + duration(bytes);
  return std::max(std::chrono::nanoseconds(0), *free_ - now);
}

}  // namespace host
