// orvix-cli session lines: the peak memory of reading one long request line, measured in a
// forked child (peak resident set against the resident set before the read), as a ratio
// to the line's size; and the time to read one. "whole" is the former way, measured in the
// same run: the line read whole (json::read_value of a BufferedReader line).
#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <limits>
#include <string>

#include <benchmark/benchmark.h>

#include "json/reader.h"
#include "net/buffered_reader.h"
#include "tools/cli/line_sink.h"
#include "tools/cli/session.h"

namespace {

// One line `prefix` + `unit`... + `suffix` + "\n" of about `size` bytes, made as it is read.
class PatternSource : public net::ByteSource {
 public:
  PatternSource(std::string prefix, std::string unit, std::string suffix, std::size_t size)
      : prefix_(std::move(prefix)), unit_(std::move(unit)), suffix_(std::move(suffix) + "\n") {
    units_ = (size - prefix_.size() - suffix_.size()) / unit_.size();
  }
  std::size_t size() const { return prefix_.size() + units_ * unit_.size() + suffix_.size(); }

  net::Result<std::size_t> read(std::span<std::uint8_t> buf) override {
    std::size_t n = 0;
    while (n < buf.size() && pos_ < size()) {
      const std::size_t body = prefix_.size() + units_ * unit_.size();
      char c;
      if (pos_ < prefix_.size()) {
        c = prefix_[pos_];
      } else if (pos_ < body) {
        c = unit_[(pos_ - prefix_.size()) % unit_.size()];
      } else {
        c = suffix_[pos_ - body];
      }
      buf[n++] = static_cast<std::uint8_t>(c);
      ++pos_;
    }
    return n;
  }

 private:
  std::string prefix_, unit_, suffix_;
  std::size_t units_ = 0;
  std::size_t pos_ = 0;
};

enum Line { kIntegers, kObjects, kText, kOversizedIntegers };

PatternSource source_of(Line line, std::size_t size) {
  switch (line) {
    case kIntegers:
    case kOversizedIntegers:
      return PatternSource("{\"op\":\"x\",\"region\":[", "1,", "1]}", size);
    case kObjects:
      return PatternSource("{\"op\":\"x\",\"junk\":[", "{},", "{}]}", size);
    case kText:
      return PatternSource("{\"op\":\"x\",\"value\":\"", "ab", "\"}", size);
  }
  return PatternSource("", " ", "", size);
}

long status_kib(const char* key) {
  std::ifstream status("/proc/self/status");
  std::string word;
  while (status >> word) {
    if (word == key) {
      long kib = 0;
      status >> kib;
      return kib;
    }
  }
  return -1;
}

// In the child: resident set before, and its peak while one line is read (KiB).
[[noreturn]] void measure(int out, Line line, std::size_t size, bool whole) {
  ::malloc_trim(0);
  {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
  }
  PatternSource source = source_of(line, size);
  long result[2] = {status_kib("VmRSS:"), -1};
  bool read = false;
  if (whole) {
    net::BufferedReader reader(source);
    std::string text;
    read = reader.read_line(text, std::numeric_limits<std::size_t>::max()).ok() &&
           json::read_value(text).has_value();
  } else {
    cli::StringSink sink;
    read =
        cli::session(
            source,
            [](nlohmann::json) -> net::Result<nlohmann::json> { return nlohmann::json(nullptr); },
            sink)
            .ok() &&
        sink.text.size() > 0;
  }
  if (read) result[1] = status_kib("VmHWM:");
  [[maybe_unused]] const ssize_t n = ::write(out, result, sizeof result);
  ::_exit(0);
}

void BM_SessionLinePeakMemory(benchmark::State& state) {
  const Line line = static_cast<Line>(state.range(0));
  const bool whole = state.range(1) != 0;
  const std::size_t size =
      line == kOversizedIntegers ? std::size_t{256} << 20 : std::size_t{16} << 20;
  double peak_mib = 0;
  for (auto _ : state) {
    int fds[2];
    if (::pipe(fds) != 0) return state.SkipWithError("pipe");
    const pid_t child = ::fork();
    if (child == 0) measure(fds[1], line, size, whole);
    long result[2] = {-1, -1};
    [[maybe_unused]] const ssize_t n = ::read(fds[0], result, sizeof result);
    ::waitpid(child, nullptr, 0);
    ::close(fds[0]);
    ::close(fds[1]);
    if (result[1] < 0) return state.SkipWithError("measurement failed");
    peak_mib = static_cast<double>(result[1] - result[0]) / 1024.0;
  }
  state.counters["line_MiB"] = static_cast<double>(size) / (1 << 20);
  state.counters["peak_MiB"] = peak_mib;
  state.counters["ratio"] = peak_mib * (1 << 20) / static_cast<double>(size);
}

void BM_SessionLineRead(benchmark::State& state) {
  const Line line = static_cast<Line>(state.range(0));
  const std::size_t size = std::size_t{16} << 20;
  for (auto _ : state) {
    PatternSource source = source_of(line, size);
    cli::StringSink sink;
    benchmark::DoNotOptimize(
        cli::session(
            source,
            [](nlohmann::json) -> net::Result<nlohmann::json> { return nlohmann::json(nullptr); },
            sink)
            .ok());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(size));
}

}  // namespace

// Arguments: the line (0 integers, 1 empty objects, 2 text, 3 a 256 MiB line of integers),
// then 1 for the former whole-line read.
BENCHMARK(BM_SessionLinePeakMemory)
    ->ArgsProduct({{kIntegers, kObjects, kText}, {0, 1}})
    ->Args({kOversizedIntegers, 0})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_SessionLineRead)->Arg(kIntegers)->Arg(kText)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
