#include "app/net/ui_clock.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <utility>

namespace timing {
namespace {

class QtTimer final : public UiTimer {
 public:
  QtTimer(bool repeat, std::function<void()> fire) : fire_(std::move(fire)) {
    timer_.setSingleShot(!repeat);
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, [this] { fire_(); });
  }
  void start(int ms) override { timer_.start(ms < 0 ? 0 : ms); }
  void stop() override { timer_.stop(); }
  bool active() const override { return timer_.isActive(); }

 private:
  std::function<void()> fire_;
  QTimer timer_;
};

class QtClock final : public UiClock {
 public:
  QtClock() { elapsed_.start(); }
  std::int64_t now() const override { return elapsed_.elapsed(); }
  std::unique_ptr<UiTimer> timer(bool repeat, std::function<void()> fire) override {
    return std::make_unique<QtTimer>(repeat, std::move(fire));
  }

 private:
  QElapsedTimer elapsed_;
};

}  // namespace

UiClock& qtClock() {
  static QtClock clock;
  return clock;
}

}  // namespace timing
