/*
 * Keeps bounded windows of latency samples and a running byte total, and formats them as text on
 * demand. Once a window is full, each new sample pushes out the oldest.
 */
#include "app/viewer/session_stats.h"

#include <algorithm>
#include <cmath>

namespace viewer {
namespace {

void addCapped(std::deque<std::int64_t>& q, std::int64_t ms) {
  if (q.size() >= SessionStats::kMaxSamples) q.pop_front();
  q.push_back(ms);
}

// One decimal, halves rounded away from zero.
std::string oneDecimal(double v) {
  const auto tenths = static_cast<std::int64_t>(std::llround(v * 10.0));
  const std::int64_t whole = tenths / 10;
  const std::int64_t frac = tenths % 10;
  // Integer division drops the sign when the whole part is zero: -0.26 gives tenths -3 and whole
  // 0, so "-0" is written by hand to get "-0.3".
  std::string s = tenths < 0 && whole == 0 ? "-0" : std::to_string(whole);
  return s + "." + std::to_string(frac < 0 ? -frac : frac);
}

}  // namespace

void SessionStats::frame(std::int64_t end, std::int64_t bytes, std::int64_t ms) {
  frames_.push_back({bytes, end, ms});
  byteSum_ += bytes;
  if (frames_.size() > kMaxSamples) {
    // The dropped frame's end becomes the start of the measured span, so the span covers the
    // intervals of just the frames whose bytes remain in byteSum_.
    since_ = frames_.front().end;
    byteSum_ -= frames_.front().bytes;
    frames_.pop_front();
  }
}

void SessionStats::ack(std::int64_t ms) { addCapped(acks_, ms); }

void SessionStats::directAck(std::int64_t ms) { addCapped(directAcks_, ms); }

std::string SessionStats::percentiles(std::vector<std::int64_t> samples) {
  const std::size_t n = samples.size();
  if (n == 0) return "暂无样本";
  std::sort(samples.begin(), samples.end());
  // Nearest rank, zero-based: 20 samples give indexes 9 and 18, and a single sample gives 0 for
  // both.
  return "P50 " + std::to_string(samples[(50 * n - 1) / 100]) + " ms   P95 " +
         std::to_string(samples[(95 * n - 1) / 100]) + " ms";
}

std::string SessionStats::summary() const {
  std::vector<std::int64_t> latencies;
  latencies.reserve(frames_.size());
  for (const FrameSample& f : frames_) latencies.push_back(f.ms);

  std::string text = "请求到解码完成  " + percentiles(std::move(latencies));
  if (!directAcks_.empty()) {
    text += "\n独立输入到远端确认  " + percentiles({directAcks_.begin(), directAcks_.end()}) +
            "（" + std::to_string(directAcks_.size()) + " 次）";
  }
  // Shown without samples too when no direct confirmations exist, so the summary always has an
  // input line.
  if (!acks_.empty() || directAcks_.empty())
    text += "\n输入入队到确认帧绘制  " + percentiles({acks_.begin(), acks_.end()});

  std::string rate = "—";
  if (!frames_.empty()) {
    // Bytes per millisecond become KiB/s: 10240 bytes over 500 ms read 20.0. A span of zero or
    // less keeps the dash and avoids the division.
    const std::int64_t span = frames_.back().end - since_;
    if (span > 0)
      rate =
          oneDecimal(static_cast<double>(byteSum_) * 1000.0 / 1024.0 / static_cast<double>(span));
  }
  text += "\n最近 " + std::to_string(frames_.size()) + " 帧  " + rate + " KiB/s   输入确认 " +
          std::to_string(responses()) + " 次";
  return text;
}

}  // namespace viewer
