/*
 * Provides the process-wide real clock, a function-local static built on first use and handed out
 * by reference, and converts durations to fractional milliseconds.
 */
#include "agent/clock.h"

#include <thread>

namespace agent {
namespace {

class SteadyClock final : public Clock {
 public:
  TimePoint now() override {
    return std::chrono::time_point_cast<Duration>(std::chrono::steady_clock::now());
  }
  void sleep(Duration d) override {
    if (d > Duration::zero()) std::this_thread::sleep_for(d);
  }
};

}  // namespace

Clock& steady_clock() {
  static SteadyClock clock;
  return clock;
}

double milliseconds(Clock::Duration d) {
  // Whole seconds and the remainder convert separately: 1.5 s becomes 1 + 0.5, times 1000, giving
  // 1500.0.
  const auto whole = std::chrono::duration_cast<std::chrono::seconds>(d);
  const auto nanos = d - whole;
  return (static_cast<double>(whole.count()) + static_cast<double>(nanos.count()) / 1e9) * 1000.0;
}

}  // namespace agent
