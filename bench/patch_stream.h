// A 3840 × 2160 stream of frames for the viewer's benchmarks: a full frame followed by
// patches that each change 1% of the picture in ten rectangles spread over it, served by a
// sharing host reduced to its replies on 127.0.0.1, and a console report that ends with
// the ratios of the benchmarks' times.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "json/writer.h"
#include "standin/frame_encoder.h"

namespace patch_stream {

constexpr std::uint32_t W = 3840, H = 2160;

// Reply lines with their line feeds (the decoder alone gets them without).
struct Chain {
  std::string full;
  std::vector<std::string> patches;
};

inline std::string_view message(const std::string& line) {
  return std::string_view(line).substr(0, line.size() - 1);
}

// 1% of the picture in ten rectangles spread over it.
inline std::vector<standin::Rect> onePercent(std::uint32_t i) {
  std::vector<standin::Rect> rects;
  for (std::uint32_t k = 0; k < 10; ++k) {
    rects.push_back({(k * 353 + i * 17) % (W - 288), (k * 211 + i * 13) % (H - 29), 288, 29});
  }
  return rects;
}

// A full frame and `patches` 1% patches, each on the picture before it.
inline Chain makeChain(std::size_t patches) {
  Chain out;
  standin::FrameEncoder enc;
  standin::Built full = enc.full(standin::Picture::screen(W, H, 7));
  out.full = json::write(full.message) + "\n";
  enc.accept(full);
  for (std::uint32_t i = 0; i < patches; ++i) {
    standin::Picture next = enc.picture();
    const auto rects = onePercent(i);
    for (const standin::Rect& r : rects) next.scribble(r, i);
    standin::Built b = enc.patch_lz4(next, rects);
    out.patches.push_back(json::write(b.message) + "\n");
    enc.accept(b);
  }
  return out;
}

// On 127.0.0.1: answers a request with base null with the full frame and every other
// request with the next patch of the chain (after the last one, the first again). Keeps the
// instant the last reply was handed to the system (its last byte is then in the client's
// receive queue).
class LineServer {
 public:
  explicit LineServer(const Chain& chain) : chain_(chain) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener_, 4);
    socklen_t length = sizeof address;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { serve(); });
  }
  ~LineServer() {
    ::shutdown(listener_, SHUT_RDWR);
    if (connection_ >= 0) ::shutdown(connection_, SHUT_RDWR);
    thread_.join();
    ::close(listener_);
  }
  LineServer(const LineServer&) = delete;
  LineServer& operator=(const LineServer&) = delete;

  std::uint16_t port() const { return port_; }
  std::chrono::steady_clock::time_point lastSent() const {
    return std::chrono::steady_clock::time_point(
        std::chrono::steady_clock::duration(lastSent_.load()));
  }

 private:
  void serve() {
    connection_ = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection_ < 0) return;
    std::size_t next = 0;
    std::string request;
    char buffer[4096];
    ssize_t n = 0;
    while ((n = ::recv(connection_, buffer, sizeof buffer, 0)) > 0) {
      request.append(buffer, static_cast<std::size_t>(n));
      for (std::size_t feed; (feed = request.find('\n')) != std::string::npos;) {
        const bool full = request.find("\"base\":null") < feed;
        request.erase(0, feed + 1);
        const std::string& line = full ? chain_.full : chain_.patches[next % chain_.patches.size()];
        next = full ? 0 : next + 1;
        if (!send(line)) return;  // one write: the line and its line feed
        lastSent_ = std::chrono::steady_clock::now().time_since_epoch().count();
      }
    }
  }
  bool send(const std::string& bytes) {
    std::size_t at = 0;
    while (at < bytes.size()) {
      const ssize_t n = ::send(connection_, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
      if (n <= 0) return false;
      at += static_cast<std::size_t>(n);
    }
    return true;
  }

  const Chain& chain_;
  int listener_ = -1;
  std::atomic<int> connection_{-1};
  std::atomic<std::chrono::steady_clock::rep> lastSent_{0};
  std::uint16_t port_ = 0;
  std::thread thread_;
};

// The console report, followed by each ratio's first benchmark time over its second one
// (medians when repeated).
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  struct Ratio {
    std::string what;
    std::string numerator;
    std::string denominator;
  };

  RatioReporter(std::vector<Ratio> ratios, OutputOptions options)
      : ConsoleReporter(options), ratios_(std::move(ratios)) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      Times& t = times_[run.run_name.function_name];
      if (run.run_type == Run::RT_Iteration) {
        t.sum += run.GetAdjustedRealTime();
        ++t.count;
      } else if (run.aggregate_name == "median") {
        t.median = run.GetAdjustedRealTime();
      }
    }
  }
  void Finalize() override {
    for (const Ratio& r : ratios_) {
      const auto n = times_.find(r.numerator);
      const auto d = times_.find(r.denominator);
      if (n == times_.end() || d == times_.end() || n->second.value() <= 0 ||
          d->second.value() <= 0) {
        continue;
      }
      GetOutputStream() << r.what << ": " << n->second.value() / d->second.value() << "\n";
    }
    ConsoleReporter::Finalize();
  }

 private:
  struct Times {
    double sum = 0;
    int count = 0;
    double median = -1;
    double value() const { return median >= 0 ? median : count > 0 ? sum / count : -1; }
  };
  std::vector<Ratio> ratios_;
  std::map<std::string, Times> times_;
};

// Runs the benchmarks with a RatioReporter (tabular when the output is not a terminal).
inline int runWithRatios(int argc, char** argv, std::vector<RatioReporter::Ratio> ratios) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter(std::move(ratios), isatty(STDOUT_FILENO)
                                                ? benchmark::ConsoleReporter::OO_Defaults
                                                : benchmark::ConsoleReporter::OO_Tabular);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}

}  // namespace patch_stream
