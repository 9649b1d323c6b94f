// Running one blocking host call off the UI thread from a coroutine on the UI thread.
//
// `co_await onWorker(work)` runs `work` on a thread started for that one call and resumes
// the coroutine on the application's event loop with its value, as if it had been
// computed there. `work` must own (or outlive-reference) everything it touches. Needs a
// QCoreApplication; the coroutine resumes only while its event loop runs.
#pragma once

#include <coroutine>
#include <functional>
#include <optional>
#include <thread>
#include <utility>

#include <QCoreApplication>
#include <QMetaObject>

namespace sharing {

template <class T>
class WorkerCall {
 public:
  explicit WorkerCall(std::function<T()> work) : work_(std::move(work)) {}

  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<> handle) {
    std::thread([this, handle] {
      value_.emplace(work_());
      QMetaObject::invokeMethod(
          QCoreApplication::instance(), [handle] { handle.resume(); }, Qt::QueuedConnection);
    }).detach();
  }
  T await_resume() { return std::move(*value_); }

 private:
  std::function<T()> work_;
  std::optional<T> value_;
};

template <class Fn>
auto onWorker(Fn work) {
  using T = decltype(work());
  return WorkerCall<T>(std::function<T()>(std::move(work)));
}

}  // namespace sharing
