// The sender's rate limit, on a clock the test moves.
#include "host/file_pacer.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

using std::chrono::milliseconds;
using Clock = host::Pacer::Clock;

constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;

// Sends `total` bytes in `chunk` pieces, waiting as told; returns the time it took.
Clock::duration send(host::Pacer& pacer, Clock::time_point& now, std::uint64_t total,
                     std::uint64_t chunk) {
  const Clock::time_point start = now;
  for (std::uint64_t sent = 0; sent < total; sent += chunk) now += pacer.reserve(chunk, now);
  return now - start;
}

TEST(Pacer, HoldsTheAverageRateAfterOneBurst) {
  host::Pacer pacer(host::kPriorityBytesPerSecond, kMiB / 4);
  Clock::time_point now{};
  EXPECT_EQ(host::Pacer(host::kPriorityBytesPerSecond, kMiB / 4).reserve(kMiB / 4, now),
            milliseconds(0));
  // 64 MiB at 8 MiB/s: 8 s, less the quarter MiB let through at once.
  const auto took = send(pacer, now, 64 * kMiB, 64 * 1024);
  EXPECT_NEAR(std::chrono::duration<double>(took).count(), 8.0 - 1.0 / 32, 0.001);
}

TEST(Pacer, AnIdleSenderEarnsNoMoreThanOneBurst) {
  host::Pacer pacer(host::kPriorityBytesPerSecond, kMiB / 4);
  Clock::time_point now{};
  send(pacer, now, 8 * kMiB, 64 * 1024);
  now += std::chrono::seconds(30);
  const auto took = send(pacer, now, 8 * kMiB, 64 * 1024);
  EXPECT_NEAR(std::chrono::duration<double>(took).count(), 1.0 - 1.0 / 32, 0.001);
}

}  // namespace
