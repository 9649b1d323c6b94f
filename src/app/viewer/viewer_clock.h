// Time and timers for the viewer's input and session logic. Everything runs on the UI
// event loop; the logic takes a ViewerClock so tests can drive it with a ManualClock
// instead of real time. A clock must outlive every timer it made.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

namespace viewer {

// A timer owned by whoever made it. Its callback runs on the UI loop, never inside
// start() or stop(); destroying the timer stops it.
class ViewerTimer {
 public:
  virtual ~ViewerTimer() = default;
  // Starts the timer, or restarts a running one, to fire `ms` milliseconds from now
  // (and every `ms` after that for a repeating timer).
  virtual void start(int ms) = 0;
  virtual void stop() = 0;
  virtual bool active() const = 0;
};

class ViewerClock {
 public:
  virtual ~ViewerClock() = default;
  // Milliseconds of a monotonic clock.
  virtual std::int64_t now() const = 0;
  // A stopped timer that runs `fire` each time it expires: once after each start() for a
  // single-shot timer, periodically until stop() for a repeating one.
  virtual std::unique_ptr<ViewerTimer> timer(bool repeat, std::function<void()> fire) = 0;
};

// The production clock: QElapsedTimer and QTimer on the calling thread's event loop.
ViewerClock& qtClock();

}  // namespace viewer
