// Times pictures reaching the screen in the viewer benches: PaintWatch notes the end of each
// repaint of the window that painted a watched widget — every widget of that pass painted and
// the window's surface flushed, so the picture is then on screen — and a value read while the
// widget painted (the frame it drew, a pixel of it). The window's repaint is delivered from
// inside the filter, so the instant after it is the picture on screen. runUntil runs the event
// loop as the application does (sleeping until something happens) until a condition holds.
// The watch holds no ownership: the widget and whatever `read` looks at outlive it.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <utility>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QObject>
#include <QTimer>
#include <QWidget>

namespace paint_watch {

using Clock = std::chrono::steady_clock;

template <typename Value>
class PaintWatch final : public QObject {
 public:
  // `read` is called on each paint of `area`; nothing when the widget drew no picture.
  using Read = std::function<std::optional<Value>()>;

  PaintWatch(QWidget* area, Read read)
      : area_(area), window_(area->window()), read_(std::move(read)) {
    area_->installEventFilter(this);
    window_->installEventFilter(this);
  }
  ~PaintWatch() override {
    area_->removeEventFilter(this);
    window_->removeEventFilter(this);
  }

  // What the widget drew in the last window repaint that painted it, and when that ended.
  std::optional<Value> painted() const { return painted_; }
  Clock::time_point paintedAt() const { return paintedAt_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == area_ && event->type() == QEvent::Paint) {
      if (std::optional<Value> value = read_()) areaPainted_ = std::move(value);
      return false;
    }
    if (watched != window_ || event->type() != QEvent::UpdateRequest || inside_) return false;
    inside_ = true;
    areaPainted_.reset();
    QCoreApplication::sendEvent(watched, event);
    inside_ = false;
    if (areaPainted_) {
      painted_ = std::move(areaPainted_);
      paintedAt_ = Clock::now();
    }
    return true;  // delivered above
  }

 private:
  QWidget* area_;
  QWidget* window_;
  Read read_;
  bool inside_ = false;
  std::optional<Value> areaPainted_;  // by the repaint under way
  std::optional<Value> painted_;
  Clock::time_point paintedAt_;
};

// Runs the event loop until `done` holds; false after 5 s.
template <typename Done>
bool runUntil(Done done) {
  QTimer tick;  // wakes the loop now and then, so that the deadline is seen
  tick.start(100);
  const QDeadlineTimer deadline(5000);
  while (!done()) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
  return true;
}

}  // namespace paint_watch
