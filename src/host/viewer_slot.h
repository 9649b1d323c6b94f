// A place among a share's connections, counted for as long as its holder lives: taken when
// the count stayed below the limit, and given back either way when the holder goes.
#pragma once

#include <atomic>

namespace host {

class ViewerSlot {
 public:
  ViewerSlot(std::atomic<int>& count, int limit) : count_(count) {
    taken_ = count_.fetch_add(1) < limit;
  }
  ~ViewerSlot() { count_.fetch_sub(1); }
  ViewerSlot(const ViewerSlot&) = delete;
  ViewerSlot& operator=(const ViewerSlot&) = delete;
  bool taken() const { return taken_; }

 private:
  std::atomic<int>& count_;
  bool taken_ = false;
};

}  // namespace host
