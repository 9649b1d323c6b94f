// Waiting inside the application's coroutines on the UI event loop.
//
// Waiter suspends one coroutine until the first of: a watched signal, the destruction of a
// watched object, a deadline, or a cancellation. It always resumes — nothing it watches
// can leave the coroutine suspended for good — and it resumes from the event loop, never
// inside the signal that woke it, so the resumed code may delete the sender. The one kind
// of signal it resumes inside (onInside): a socket's readyRead, where the resumed code
// reads what came a loop turn sooner, and sockets are deleted later from the event loop
// anyway (SocketPtr).
//
// Cancellation is a connection generation: a CancelToken taken from a CancelSource stays
// live until the source is cancelled (its generation moves on) or destroyed. Code that
// awaits checks its token after every wait and stops when it is no longer live. The one
// exception to resuming from the event loop: CancelSource::end() resumes the waits on its
// tokens inside that call, for an owner that closes or goes (its waits then end with it).
#pragma once

#include <chrono>
#include <coroutine>
#include <cstdint>
#include <optional>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QTimer>

#include "app/net/cancel_source.h"
#include "app/net/viewer_error.h"

namespace connection {

using SteadyClock = std::chrono::steady_clock;
// The instant a wait gives up; none is no limit.
using TimeLimit = std::optional<SteadyClock::time_point>;

// The earlier of two limits (an absent one is no limit).
TimeLimit earlier(TimeLimit a, TimeLimit b);
TimeLimit after(std::chrono::milliseconds span);

class CancelToken {
 public:
  CancelToken() = default;  // never cancelled
  explicit CancelToken(CancelSource* source)
      : source_(source), generation_(source->generation()), bound_(true) {}

  bool live() const { return !bound_ || (source_ && source_->generation() == generation_); }
  CancelSource* source() const { return source_.data(); }

 private:
  QPointer<CancelSource> source_;
  std::uint64_t generation_ = 0;
  bool bound_ = false;
};

enum class Woken { event, timeout, cancelled };

class Waiter {
 public:
  explicit Waiter(TimeLimit deadline = std::nullopt, const CancelToken& token = {});
  Waiter(const Waiter&) = delete;
  Waiter& operator=(const Waiter&) = delete;
  ~Waiter();

  // Wakes on `signal` of `sender`, and when `sender` is destroyed.
  template <class Sender, class Signal>
  Waiter& on(Sender* sender, Signal signal) {
    return watch(sender, signal, Resume::fromLoop);
  }

  // As on(), but a wake by `signal` resumes the coroutine inside that signal, which saves
  // the event-loop turn in between. Only for a signal after which the sender tolerates any
  // work (QIODevice::readyRead) and a sender that the resumed code never deletes there.
  template <class Sender, class Signal>
  Waiter& onInside(Sender* sender, Signal signal) {
    return watch(sender, signal, Resume::inside);
  }

  // `co_await waiter.wait()`: a small copyable handle on this waiter (GCC 12 copies an
  // lvalue awaiter that await_transform returns by reference).
  struct Awaiter {
    Waiter* waiter;
    bool await_ready() const noexcept { return waiter->woken_.has_value(); }
    void await_suspend(std::coroutine_handle<> handle) { waiter->handle_ = handle; }
    Woken await_resume() const noexcept { return *waiter->woken_; }
  };
  Awaiter wait() { return Awaiter{this}; }

 private:
  enum class Resume { fromLoop, inside };

  template <class Sender, class Signal>
  Waiter& watch(Sender* sender, Signal signal, Resume how) {
    if (sender == nullptr) {
      wake(Woken::event);
      return *this;
    }
    connections_.push_back(QObject::connect(sender, signal, &context_,
                                            [this, how](auto&&...) { wake(Woken::event, how); }));
    watchDestroyed(sender);
    return *this;
  }

  void watchDestroyed(QObject* object);
  void wake(Woken why, Resume how = Resume::fromLoop);
  // Resumes the suspended coroutine once (nothing when it is not suspended).
  void resume();

  QObject context_;
  QTimer timer_;
  std::vector<QMetaObject::Connection> connections_;
  std::optional<Woken> woken_;
  std::coroutine_handle<> handle_;
  TimeLimit deadline_;
};

}  // namespace connection
