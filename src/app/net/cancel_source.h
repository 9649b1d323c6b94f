// The generation of a connection: cancel() moves it on and tells every wait that watches
// it (see async_wait.h); end() does the same for an owner that closes or goes, and resumes
// those waits at once. Kept apart from the coroutine headers, which the meta-object
// compiler cannot read.
#pragma once

#include <cstdint>

#include <QObject>

namespace connection {

class CancelSource : public QObject {
  Q_OBJECT
 public:
  std::uint64_t generation() const { return generation_; }
  // Ends every token taken so far; their waits resume from the event loop.
  void cancel() {
    ++generation_;
    emit cancelled();
  }
  // Ends every token taken so far and, before it returns, resumes every coroutine still
  // suspended on a wait that holds one (also one already woken but not yet resumed), so
  // that none of them is left for an event-loop turn that may never come. The resumed code
  // runs inside this call: it must not destroy the source.
  void end() {
    cancel();
    emit ended();
  }

 signals:
  void cancelled();
  void ended();

 private:
  std::uint64_t generation_ = 0;
};

}  // namespace connection
