// Monotonic time and sleeping for the agent library. Retry pauses, wait loops and the
// "ms" statistics all go through a Clock, so tests can hand the agent a virtual one.
// The real clock is a process-wide object; a Clock given to an Agent must outlive it.
#pragma once

#include <chrono>

namespace agent {

class Clock {
 public:
  using Duration = std::chrono::nanoseconds;
  using TimePoint = std::chrono::time_point<std::chrono::steady_clock, Duration>;

  virtual ~Clock() = default;
  // Monotonic: never goes back.
  virtual TimePoint now() = 0;
  // Blocks the calling thread for `d` (nothing for zero or negative durations).
  virtual void sleep(Duration d) = 0;
};

// The steady clock and this_thread::sleep_for.
Clock& steady_clock();

// A duration in milliseconds as a floating-point number (fractions kept).
double milliseconds(Clock::Duration d);

}  // namespace agent
