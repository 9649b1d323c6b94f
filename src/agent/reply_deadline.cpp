#include "agent/reply_deadline.h"

#include <algorithm>

namespace agent {
namespace {

constexpr std::uint64_t kMiB = 1024 * 1024;

}  // namespace

void ReplyDeadline::start() {
  start_ = clock_.now();
  received_ = 0;
}

net::Result<std::size_t> ReplyDeadline::read(std::span<std::uint8_t> buf) {
  // received_ is at most a reply line plus a buffer, far below any overflow.
  const auto earned = limits_.per_mib * static_cast<Clock::Duration::rep>(received_) /
                      static_cast<Clock::Duration::rep>(kMiB);
  const Clock::Duration left = start_ + limits_.silence + earned - clock_.now();
  if (left <= Clock::Duration::zero()) {
    return net::IoError{net::ErrorKind::timed_out, "remote response timed out"};
  }
  net::Result<std::size_t> got = channel_.read_within(buf, std::min(left, limits_.silence));
  if (got) received_ += got.value();
  return got;
}

}  // namespace agent
