// The time frame of one wait: started when the wait's arguments were checked, it tells the
// elapsed time and sleeps between observations (at most 80 ms, cut to the time left).
#pragma once

#include <chrono>
#include <cstdint>

#include "agent/clock.h"

namespace agent {

inline constexpr Clock::Duration kMaxPollPause = std::chrono::milliseconds(80);
inline constexpr std::uint64_t kDefaultWaitMs = 2000;  // "timeout_ms" when absent
inline constexpr std::uint64_t kMaxWaitMs = 5000;

class Deadline {
 public:
  Deadline(Clock& clock, std::uint64_t timeout_ms)
      : clock_(clock), start_(clock.now()), timeout_(std::chrono::milliseconds(timeout_ms)) {}

  Clock::Duration elapsed() const { return clock_.now() - start_; }
  // The timeout has been reached (elapsed not below it).
  bool reached() const { return elapsed() >= timeout_; }
  // The timeout has been passed (elapsed above it).
  bool passed() const { return elapsed() > timeout_; }
  // Whole milliseconds since the start, truncated.
  std::uint64_t elapsed_ms() const {
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(elapsed()).count());
  }
  // Sleeps the smaller of 80 ms and the time left (nothing when past).
  void pause() const {
    const Clock::Duration left = timeout_ - elapsed();
    if (left > Clock::Duration::zero()) clock_.sleep(left < kMaxPollPause ? left : kMaxPollPause);
  }
  Clock& clock() const { return clock_; }
  // The instant the timeout is reached.
  Clock::TimePoint end() const { return start_ + timeout_; }

 private:
  Clock& clock_;
  Clock::TimePoint start_;
  Clock::Duration timeout_;
};

}  // namespace agent
