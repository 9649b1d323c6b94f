/*
 * Grants input to one viewer at a time; each granted call renews the holder's idle time, while a
 * refused call leaves the seat unchanged.
 */
#include "host/control_seat.h"

namespace host {

bool ControlSeat::take(std::uint64_t viewer, Clock::time_point now,
                       std::optional<std::uint64_t>& displaced) {
  displaced.reset();
  if (holder_ && *holder_ != viewer) {
    if (now - last_ < idle_) return false;
    displaced = holder_;
  }
  holder_ = viewer;
  last_ = now;
  return true;
}

void ControlSeat::leave(std::uint64_t viewer) {
  if (holder_ == viewer) holder_.reset();
}

}  // namespace host
