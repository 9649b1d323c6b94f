// The time limits of one reply line, so that a slow host cannot hold the agent: every read
// waits at most `silence` for bytes, and the whole line may take `silence` plus `per_mib`
// for every MiB received so far (a 40 MiB frame on a slow network still arrives; a host
// that trickles a byte a second is cut off). Time comes from the agent's Clock.
#pragma once

#include <chrono>
#include <cstdint>

#include "agent/clock.h"
#include "net/channel.h"

namespace agent {

struct ReplyLimits {
  Clock::Duration silence = std::chrono::seconds(8);
  Clock::Duration per_mib = std::chrono::seconds(1);
};

// A byte source over a channel that applies the limits of the reply begun by start().
// Does not own the channel or the clock.
class ReplyDeadline final : public net::ByteSource {
 public:
  ReplyDeadline(net::Channel& channel, Clock& clock) : channel_(channel), clock_(clock) {}

  void set_limits(ReplyLimits limits) { limits_ = limits; }
  const ReplyLimits& limits() const { return limits_; }
  // A reply line begins now: its clock starts and nothing has been received.
  void start();
  // Fails with timed_out once the line's time is up; otherwise one read of the channel
  // that waits no longer than the silence limit or the time left.
  net::Result<std::size_t> read(std::span<std::uint8_t> buf) override;

 private:
  net::Channel& channel_;
  Clock& clock_;
  ReplyLimits limits_;
  Clock::TimePoint start_{};
  std::uint64_t received_ = 0;
};

}  // namespace agent
