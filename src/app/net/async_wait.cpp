#include "app/net/async_wait.h"

#include <utility>

#include <QCoreApplication>

namespace connection {

TimeLimit earlier(TimeLimit a, TimeLimit b) {
  if (!a) return b;
  if (!b) return a;
  return std::min(*a, *b);
}

TimeLimit after(std::chrono::milliseconds span) { return SteadyClock::now() + span; }

Waiter::Waiter(TimeLimit deadline, const CancelToken& token) : deadline_(deadline) {
  if (!token.live()) {
    wake(Woken::cancelled);
    return;
  }
  if (CancelSource* source = token.source()) {
    connections_.push_back(QObject::connect(source, &CancelSource::cancelled, &context_,
                                            [this] { wake(Woken::cancelled); }));
    connections_.push_back(QObject::connect(source, &QObject::destroyed, &context_,
                                            [this] { wake(Woken::cancelled); }));
    // Kept after waking: an ending source resumes this wait at once, woken or not.
    QObject::connect(source, &CancelSource::ended, &context_, [this] {
      wake(Woken::cancelled);
      resume();
    });
  }
  if (deadline_) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline_ - SteadyClock::now());
    if (left.count() <= 0) {
      wake(Woken::timeout);
      return;
    }
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, &context_, [this] { wake(Woken::timeout); });
    timer_.start(left);
  }
}

Waiter::~Waiter() {
  for (const auto& connection : connections_) QObject::disconnect(connection);
}

void Waiter::watchDestroyed(QObject* object) {
  connections_.push_back(
      QObject::connect(object, &QObject::destroyed, &context_, [this] { wake(Woken::event); }));
}

void Waiter::wake(Woken why, Resume how) {
  if (woken_) return;
  woken_ = why;
  timer_.stop();
  for (const auto& connection : connections_) QObject::disconnect(connection);
  connections_.clear();
  if (!handle_) return;  // not suspended yet: await_ready sees it
  if (how == Resume::inside) {
    resume();  // may destroy this waiter: nothing of it is touched after
    return;
  }
  // Resumed from the event loop, outside the emitting object's signal; nothing when this
  // wait has gone or was resumed by then.
  QMetaObject::invokeMethod(
      QCoreApplication::instance(),
      [this, alive = QPointer<QObject>(&context_)] {
        if (alive) resume();
      },
      Qt::QueuedConnection);
}

void Waiter::resume() {
  if (!handle_) return;
  const std::coroutine_handle<> handle = std::exchange(handle_, {});
  handle.resume();  // may destroy this waiter
}

}  // namespace connection
