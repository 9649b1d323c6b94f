// orvix-cli session lines: the peak memory of reading one long request line, measured in a
// forked child (peak resident set against the resident set before the read), as a ratio
// to the line's size; and the time to read one. "whole" is the former way, measured in the
// same run: the line read whole (json::read_value of a BufferedReader line).
#include <limits>
#include <optional>
#include <string>

#include <benchmark/benchmark.h>

#include "json/reader.h"
#include "net/buffered_reader.h"
#include "peak_memory.h"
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

// Reads one line of `size` bytes: the former way (`whole`) or through the session.
bool read_line(Line line, std::size_t size, bool whole) {
  PatternSource source = source_of(line, size);
  if (whole) {
    net::BufferedReader reader(source);
    std::string text;
    return reader.read_line(text, std::numeric_limits<std::size_t>::max()).ok() &&
           json::read_value(text).has_value();
  }
  cli::StringSink sink;
  return cli::session(
             source,
             [](nlohmann::json) -> net::Result<nlohmann::json> { return nlohmann::json(nullptr); },
             sink)
             .ok() &&
         !sink.text.empty();
}

void BM_SessionLinePeakMemory(benchmark::State& state) {
  const Line line = static_cast<Line>(state.range(0));
  const bool whole = state.range(1) != 0;
  const std::size_t size =
      line == kOversizedIntegers ? std::size_t{256} << 20 : std::size_t{16} << 20;
  double peak_mib = 0;
  for (auto _ : state) {
    const std::optional<double> peak =
        bench::peak_growth_mib([&] { return read_line(line, size, whole); });
    if (!peak) return state.SkipWithError("measurement failed");
    peak_mib = *peak;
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
