// The generation of a connection: cancel() moves it on and tells every wait that watches
// it (see async_wait.h). Kept apart from the coroutine headers, which the meta-object
// compiler cannot read.
#pragma once

#include <cstdint>

#include <QObject>

namespace connection {

class CancelSource : public QObject {
  Q_OBJECT
 public:
  std::uint64_t generation() const { return generation_; }
  // Ends every token taken so far.
  void cancel() {
    ++generation_;
    emit cancelled();
  }

 signals:
  void cancelled();

 private:
  std::uint64_t generation_ = 0;
};

}  // namespace connection
