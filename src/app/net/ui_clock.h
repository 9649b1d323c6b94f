// Time and timers for the application's logic on the UI event loop: the viewer's input and
// session, the sharing side's watches, one-time passwords and polls. The logic takes a
// UiClock so tests can drive it with a ManualClock instead of real time. A clock must
// outlive every timer it made.
//
// The agent library has its own agent::Clock (src/agent/clock.h) on purpose: the agent runs
// without Qt or an event loop, on the caller's thread, and waits by sleeping that thread,
// while a UiClock never blocks and fires timers from the event loop. The two meet nowhere.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

namespace timing {

// A timer owned by whoever made it. Its callback runs on the UI loop, never inside
// start() or stop(); destroying the timer stops it.
class UiTimer {
 public:
  virtual ~UiTimer() = default;
  // Starts the timer, or restarts a running one, to fire `ms` milliseconds from now
  // (and every `ms` after that for a repeating timer).
  virtual void start(int ms) = 0;
  virtual void stop() = 0;
  virtual bool active() const = 0;
};

class UiClock {
 public:
  virtual ~UiClock() = default;
  // Milliseconds of a monotonic clock.
  virtual std::int64_t now() const = 0;
  // A stopped timer that runs `fire` each time it expires: once after each start() for a
  // single-shot timer, periodically until stop() for a repeating one.
  virtual std::unique_ptr<UiTimer> timer(bool repeat, std::function<void()> fire) = 0;
};

// The production clock: QElapsedTimer and QTimer on the calling thread's event loop.
UiClock& qtClock();

}  // namespace timing
