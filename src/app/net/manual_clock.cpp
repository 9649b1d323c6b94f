#include "app/net/manual_clock.h"

#include <algorithm>
#include <utility>

namespace timing {

class ManualClock::Timer final : public UiTimer {
 public:
  Timer(ManualClock& clock, bool repeat, std::function<void()> fire)
      : clock_(&clock), repeat_(repeat), fire_(std::move(fire)) {
    clock_->timers_.push_back(this);
  }
  ~Timer() override {
    if (clock_ != nullptr) std::erase(clock_->timers_, this);
  }
  void start(int ms) override {
    if (clock_ == nullptr) return;
    // A repeating timer of 0 ms would fire forever within one advance().
    interval_ = std::max(ms, repeat_ ? 1 : 0);
    due_ = clock_->now_ + interval_;
    order_ = ++clock_->starts_;
    active_ = true;
  }
  void stop() override { active_ = false; }
  bool active() const override { return active_; }

  ManualClock* clock_;
  bool repeat_;
  std::function<void()> fire_;
  bool active_ = false;
  int interval_ = 0;
  std::int64_t due_ = 0;
  std::uint64_t order_ = 0;
};

ManualClock::~ManualClock() {
  for (Timer* t : timers_) t->clock_ = nullptr;
}

std::unique_ptr<UiTimer> ManualClock::timer(bool repeat, std::function<void()> fire) {
  return std::make_unique<Timer>(*this, repeat, std::move(fire));
}

void ManualClock::advance(std::int64_t ms) {
  if (ms <= 0) return;
  const std::int64_t target = now_ + ms;
  for (;;) {
    Timer* next = nullptr;
    for (Timer* t : timers_) {
      if (!t->active_ || t->due_ > target) continue;
      if (next == nullptr || t->due_ < next->due_ ||
          (t->due_ == next->due_ && t->order_ < next->order_))
        next = t;
    }
    if (next == nullptr) break;
    now_ = next->due_;
    if (next->repeat_) {
      next->due_ += next->interval_;
      next->order_ = ++starts_;
    } else {
      next->active_ = false;
    }
    // The callback may start, stop or destroy any timer, this one included.
    next->fire_();
  }
  now_ = target;
}

}  // namespace timing
