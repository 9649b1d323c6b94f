// SessionStats: rolling samples of one viewing session (frame request latency, input
// confirmation times over the lane and through the drawn frame, received bytes) and their
// short summary for the viewer's footer. Never cleared: the viewer replaces the object
// to start over. UI event loop only.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace viewer {

class SessionStats {
 public:
  static constexpr std::size_t kMaxSamples = 120;

  // One frame: `end` the UI clock's milliseconds when it arrived, `bytes` the reply
  // size, `ms` its latency in whole milliseconds.
  void frame(std::int64_t end, std::int64_t bytes, std::int64_t ms);
  // Milliseconds from queueing input to the drawn frame that confirmed it.
  void ack(std::int64_t ms);
  // Milliseconds from queueing input to the input lane's confirmation.
  void directAck(std::int64_t ms);

  std::size_t responses() const { return acks_.size() + directAcks_.size(); }
  // Three or four lines (UTF-8) joined by line feeds, the last without one.
  std::string summary() const;

  // "P50 <ms> ms   P95 <ms> ms", or "暂无样本" without samples.
  static std::string percentiles(std::vector<std::int64_t> samples);

 private:
  struct FrameSample {
    std::int64_t bytes;
    std::int64_t end;
    std::int64_t ms;
  };

  std::deque<FrameSample> frames_;
  std::deque<std::int64_t> acks_;
  std::deque<std::int64_t> directAcks_;
  std::int64_t since_ = 0;    // end of the last frame sample dropped
  std::int64_t byteSum_ = 0;  // bytes over frames_
};

}  // namespace viewer
