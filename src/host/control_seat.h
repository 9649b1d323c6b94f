// Which viewer's input is applied while several view a share with control: the first one
// whose input arrives holds the seat until it leaves, or until it has sent no input for
// `idle` (the viewer has no message for "control off"; a viewer whose user turned control
// off simply stops sending). The others are refused meanwhile. A plain class: the caller
// passes the time and serialises the calls.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

namespace host {

class ControlSeat {
 public:
  using Clock = std::chrono::steady_clock;
  explicit ControlSeat(Clock::duration idle) : idle_(idle) {}

  // Whether `viewer` may have input applied at `now`; when it may, it holds the seat from
  // now on. `displaced` is set to the holder that idled and lost the seat to it.
  bool take(std::uint64_t viewer, Clock::time_point now, std::optional<std::uint64_t>& displaced);
  // `viewer` is gone; the seat is free when it held it.
  void leave(std::uint64_t viewer);
  std::optional<std::uint64_t> holder() const { return holder_; }

 private:
  Clock::duration idle_;
  std::optional<std::uint64_t> holder_;
  Clock::time_point last_{};
};

}  // namespace host
