// Test doubles for the agent: a virtual clock, and a scripted host on the far side of an
// in-memory channel. Each request line the agent writes releases the next scripted reply
// into the stream (and advances the clock by the reply's latency); out of replies, the
// stream ends. A trickle makes reads with a limit slow: each delivers a few bytes after a
// pause, or times out when the pause is longer than the read's limit. The test keeps the FakeHost
// to inspect what was written after the agent has dropped the channel.
#pragma once

#include <algorithm>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "agent/agent.h"
#include "agent/clock.h"
#include "net/channel.h"

namespace agent_test {

inline const std::string kToken("0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef");

class VirtualClock final : public agent::Clock {
 public:
  TimePoint now() override { return now_; }
  void sleep(Duration d) override {
    sleeps.push_back(d);
    if (d > Duration::zero()) now_ += d;
  }
  void advance(Duration d) { now_ += d; }

  std::vector<Duration> sleeps;

 private:
  TimePoint now_{std::chrono::seconds(1000)};
};

struct FakeHost {
  struct Reply {
    std::string bytes;
    agent::Clock::Duration latency{};
  };

  void reply(std::string bytes, agent::Clock::Duration latency = {}) {
    script.push_back({std::move(bytes), latency});
  }
  // Bytes in the stream that no request asked for.
  void inject(const std::string& bytes) { stream += bytes; }

  std::deque<Reply> script;
  std::vector<std::string> requests;  // complete request lines, line feed included
  std::string partial;                // written bytes after the last line feed
  std::string stream;                 // released reply bytes not yet read
  std::size_t read_pos = 0;
  VirtualClock* clock = nullptr;
  bool fail_writes = false;
  bool dropped = false;  // the agent destroyed the channel
  std::size_t reads = 0;
  std::size_t trickle_bytes = 0;  // 0: no trickle
  agent::Clock::Duration trickle_pause{};
  std::uint64_t delivered = 0;  // bytes read so far
};

class FakeChannel final : public net::Channel {
 public:
  explicit FakeChannel(std::shared_ptr<FakeHost> host) : host_(std::move(host)) {}
  ~FakeChannel() override { host_->dropped = true; }

  net::Result<std::size_t> read(std::span<std::uint8_t> buf) override {
    FakeHost& h = *host_;
    ++h.reads;
    std::size_t n = std::min(buf.size(), h.stream.size() - h.read_pos);
    if (h.trickle_bytes > 0) n = std::min(n, h.trickle_bytes);
    h.delivered += n;
    std::memcpy(buf.data(), h.stream.data() + h.read_pos, n);
    h.read_pos += n;
    if (h.read_pos == h.stream.size()) {
      h.stream.clear();
      h.read_pos = 0;
    }
    return n;
  }

  net::Status write_all(std::span<const std::uint8_t> bytes) override {
    FakeHost& h = *host_;
    if (h.fail_writes) return net::IoError{net::ErrorKind::broken_pipe, "write failed"};
    h.partial.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    for (std::size_t lf; (lf = h.partial.find('\n')) != std::string::npos;) {
      h.requests.push_back(h.partial.substr(0, lf + 1));
      h.partial.erase(0, lf + 1);
      if (!h.script.empty()) {
        h.stream += h.script.front().bytes;
        if (h.clock) h.clock->advance(h.script.front().latency);
        h.script.pop_front();
      }
    }
    return {};
  }

  net::Status flush() override { return {}; }

  net::Result<std::size_t> read_within(std::span<std::uint8_t> buf,
                                       std::chrono::nanoseconds limit) override {
    FakeHost& h = *host_;
    if (h.trickle_bytes > 0 && h.clock) {
      if (h.trickle_pause > limit) {
        h.clock->advance(limit);
        return net::IoError{net::ErrorKind::timed_out, "read timed out"};
      }
      h.clock->advance(h.trickle_pause);
    }
    return read(buf);
  }

  net::Result<bool> bytes_waiting() override { return host_->stream.size() > host_->read_pos; }

 private:
  std::shared_ptr<FakeHost> host_;
};

// An agent over a FakeHost with the test token and a virtual clock.
struct Session {
  explicit Session(std::optional<std::string> token = kToken)
      : host(std::make_shared<FakeHost>()),
        agent(agent::Agent::with_channel(std::make_unique<FakeChannel>(host), std::move(token),
                                         clock)) {
    host->clock = &clock;
  }

  VirtualClock clock;
  std::shared_ptr<FakeHost> host;
  agent::Agent agent;
};

}  // namespace agent_test

#include <gtest/gtest.h>

namespace agent_test {

// The result failed with exactly `message`, which never carries the token.
template <typename T>
::testing::AssertionResult failed_with(const net::Result<T>& result, std::string_view message) {
  if (result.ok()) return ::testing::AssertionFailure() << "succeeded";
  const std::string& got = result.error().message;
  if (got.find(kToken) != std::string::npos)
    return ::testing::AssertionFailure() << "token in failure";
  if (got != message) return ::testing::AssertionFailure() << "failed with \"" << got << "\"";
  return ::testing::AssertionSuccess();
}

}  // namespace agent_test
