// Spaces a sender's writes so that they average at most a given number of bytes a second
// (the "favour remote control" limit of a file transfer), letting a short burst through at
// once. Plain arithmetic on times the caller passes in; one thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

namespace host {

inline constexpr std::uint64_t kPriorityBytesPerSecond = std::uint64_t{8} << 20;  // 8 MiB/s

class Pacer {
 public:
  using Clock = std::chrono::steady_clock;

  Pacer(std::uint64_t bytesPerSecond, std::uint64_t burstBytes)
      : rate_(bytesPerSecond), burst_(burstBytes) {}

  // How long to wait, at `now`, before writing `bytes`; they count as written from then on.
  std::chrono::nanoseconds reserve(std::uint64_t bytes, Clock::time_point now);

 private:
  std::chrono::nanoseconds duration(std::uint64_t bytes) const;

  std::uint64_t rate_;
  std::uint64_t burst_;
  std::optional<Clock::time_point> free_;  // when everything reserved so far is paid for
};

}  // namespace host
