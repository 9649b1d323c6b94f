// A virtual UiClock for tests: time stands still until advance() moves it on, firing
// every timer that falls due on the way, in time order (equal times in start order).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "app/net/ui_clock.h"

namespace timing {

class ManualClock final : public UiClock {
 public:
  ManualClock() = default;
  ManualClock(const ManualClock&) = delete;
  ManualClock& operator=(const ManualClock&) = delete;
  ~ManualClock() override;

  std::int64_t now() const override { return now_; }
  std::unique_ptr<UiTimer> timer(bool repeat, std::function<void()> fire) override;

  // Moves time on by `ms` (nothing for zero or less), firing due timers as it goes.
  void advance(std::int64_t ms);

 private:
  class Timer;
  friend class Timer;

  std::int64_t now_ = 0;
  std::uint64_t starts_ = 0;    // start counter, orders timers due at the same time
  std::vector<Timer*> timers_;  // every live timer of this clock
};

}  // namespace timing
