// Agent::observe over loopback TLS against the synthetic AI host, next to
// Decoder::decode_frame alone on the same reply lines, so the cost of the session (the
// exchange, the reply's own parse, the statistics) can be read off as a ratio; full frames
// and 1% patches at 1920 × 1080 and 3840 × 2160. The host sends prepared lines verbatim,
// so its frame building stays out of the timing.
//
// Also: a full observation with its PNG, as one `orvix-cli observe FILE` makes it (a fresh
// encoder: nothing to reuse), next to the same with the PNG at zlib level 1.
//
// Also: the peak memory of reading one reply line of 40 MiB through the agent, and of
// observing hostile 40 MiB replies (a small frame padded with an array of integers or of
// empty objects, in an unused key, one with an escape, or as "damage"), each measured in a forked
// child (peak resident set against the resident set before).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "agent/agent.h"
#include "agent/lan.h"
#include "decoder/decoder.h"
#include "json/writer.h"
#include "net/buffered_reader.h"
#include "png/png_writer.h"
#include "standin/ai_host.h"
#include "standin/frame_encoder.h"

#include "peak_memory.h"

namespace {

using standin::AiFault;
using standin::AiHost;
using standin::Built;
using standin::FrameEncoder;
using standin::Picture;
using standin::Rect;

using Line = std::shared_ptr<const std::string>;

// A full frame and a chain of patches that one receiver accepts in order after it.
struct Chain {
  Line full;
  std::vector<Line> patches;
};

Line line_of(nlohmann::json message, std::uint64_t frame) {
  message["frame"] = "f" + std::to_string(frame);
  return std::make_shared<const std::string>(json::write(message) + "\n");
}

// About 1% of the picture in ten rectangles spread over it.
std::vector<Rect> one_percent(std::uint32_t w, std::uint32_t h, std::uint32_t i) {
  const std::uint32_t rw = w / 13, rh = h / 75;
  std::vector<Rect> rects;
  for (std::uint32_t k = 0; k < 10; ++k) {
    rects.push_back({(k * 353 + i * 17) % (w - rw), (k * 211 + i * 13) % (h - rh), rw, rh});
  }
  return rects;
}

const Chain& chain(std::uint32_t w, std::uint32_t h) {
  static std::map<std::uint32_t, Chain> chains;
  Chain& c = chains[w];
  if (c.full) return c;
  FrameEncoder enc;
  Built full = enc.full(Picture::screen(w, h, 7));
  c.full = line_of(full.message, 0);
  enc.accept(std::move(full));
  for (std::uint32_t i = 1; i <= 40; ++i) {
    Picture next = enc.picture();
    const std::vector<Rect> rects = one_percent(w, h, i);
    for (const Rect& r : rects) next.scribble(r, i);
    Built b = enc.patch_lz4(next, rects);
    c.patches.push_back(line_of(b.message, i));
    enc.accept(std::move(b));
  }
  return c;
}

bool padded(const std::string& line) { return line.capacity() - line.size() >= json::kPadding; }

// A host and an agent connected to it over TLS.
struct Loopback {
  Loopback() : host(AiHost::start()) {
    net::MemorySource source(host->invitation() + "\n");
    net::BufferedReader reader(source);
    auto c = agent::lan::connect(reader);
    if (c)
      agent.emplace(
          agent::Agent::with_channel(std::move(c.value().stream), std::move(c.value().token)));
  }
  std::unique_ptr<AiHost> host;
  std::optional<agent::Agent> agent;
};

void observe_full(benchmark::State& state, std::uint32_t w, std::uint32_t h) {
  const Chain& c = chain(w, h);
  Loopback lb;
  if (!lb.agent) return state.SkipWithError("no connection");
  for (auto _ : state) {
    lb.agent->invalidate();
    lb.host->push(AiFault::raw(c.full));
    auto o = lb.agent->observe();
    if (!o) return state.SkipWithError(o.error().message.c_str());
    benchmark::DoNotOptimize(o.value().frame.pixels.data());
  }
  state.counters["line_MB"] = static_cast<double>(c.full->size()) / 1e6;
}

void decode_full(benchmark::State& state, std::uint32_t w, std::uint32_t h) {
  const Chain& c = chain(w, h);
  decoder::Decoder d;
  for (auto _ : state) {
    d.reset();
    decoder::Frame frame;
    if (d.decode_frame(*c.full, true, frame, padded(*c.full)) != decoder::Error::none) {
      return state.SkipWithError("refused");
    }
    benchmark::DoNotOptimize(frame.pixels.data());
  }
  state.counters["line_MB"] = static_cast<double>(c.full->size()) / 1e6;
}

void observe_patch(benchmark::State& state, std::uint32_t w, std::uint32_t h) {
  const Chain& c = chain(w, h);
  Loopback lb;
  if (!lb.agent) return state.SkipWithError("no connection");
  std::size_t i = c.patches.size();
  for (auto _ : state) {
    if (i == c.patches.size()) {
      state.PauseTiming();
      lb.agent->invalidate();
      lb.host->push(AiFault::raw(c.full));
      if (!lb.agent->observe()) return state.SkipWithError("full frame refused");
      i = 0;
      state.ResumeTiming();
    }
    lb.host->push(AiFault::raw(c.patches[i++]));
    auto o = lb.agent->observe();
    if (!o) return state.SkipWithError(o.error().message.c_str());
    benchmark::DoNotOptimize(o.value().frame.pixels.data());
  }
  state.counters["line_kB"] = static_cast<double>(c.patches[0]->size()) / 1e3;
}

void decode_patch(benchmark::State& state, std::uint32_t w, std::uint32_t h) {
  const Chain& c = chain(w, h);
  decoder::Decoder d;
  std::size_t i = c.patches.size();
  for (auto _ : state) {
    decoder::Frame frame;
    if (i == c.patches.size()) {
      state.PauseTiming();
      d.reset();
      if (d.decode_frame(*c.full, true, frame, padded(*c.full)) != decoder::Error::none) {
        return state.SkipWithError("full frame refused");
      }
      i = 0;
      state.ResumeTiming();
    }
    const std::string& line = *c.patches[i++];
    if (d.decode_frame(line, true, frame, padded(line)) != decoder::Error::none) {
      return state.SkipWithError("refused");
    }
    benchmark::DoNotOptimize(frame.pixels.data());
  }
  state.counters["line_kB"] = static_cast<double>(c.patches[0]->size()) / 1e3;
}

void observe_full_png(benchmark::State& state, std::uint32_t w, std::uint32_t h, bool zlib1) {
  const Chain& c = chain(w, h);
  Loopback lb;
  if (!lb.agent) return state.SkipWithError("no connection");
  std::size_t size = 0;
  for (auto _ : state) {
    lb.agent->invalidate();
    lb.host->push(AiFault::raw(c.full));
    auto o = lb.agent->observe();
    if (!o) return state.SkipWithError(o.error().message.c_str());
    agent::Observation& seen = o.value();
    std::vector<std::uint8_t> file;
    if (zlib1) {
      if (!png::encode(seen.frame.pixels, w, h, png::Channels::rgba, file)) {
        return state.SkipWithError("encode failed");
      }
    } else {
      seen.png_encoder.reset();
      auto png = seen.png();
      if (!png) return state.SkipWithError("encode failed");
      file = std::move(png.value());
    }
    size = file.size();
    benchmark::DoNotOptimize(file.data());
  }
  state.counters["png_MB"] = static_cast<double>(size) / 1e6;
}

void BM_ObserveFullPng1080p(benchmark::State& s) { observe_full_png(s, 1920, 1080, false); }
void BM_ObserveFullPngZlib1_1080p(benchmark::State& s) { observe_full_png(s, 1920, 1080, true); }
void BM_ObserveFullPng4K(benchmark::State& s) { observe_full_png(s, 3840, 2160, false); }
void BM_ObserveFullPngZlib1_4K(benchmark::State& s) { observe_full_png(s, 3840, 2160, true); }

void BM_ObserveFull1080p(benchmark::State& s) { observe_full(s, 1920, 1080); }
void BM_DecodeFull1080p(benchmark::State& s) { decode_full(s, 1920, 1080); }
void BM_ObservePatch1080p(benchmark::State& s) { observe_patch(s, 1920, 1080); }
void BM_DecodePatch1080p(benchmark::State& s) { decode_patch(s, 1920, 1080); }
void BM_ObserveFull4K(benchmark::State& s) { observe_full(s, 3840, 2160); }
void BM_DecodeFull4K(benchmark::State& s) { decode_full(s, 3840, 2160); }
void BM_ObservePatch4K(benchmark::State& s) { observe_patch(s, 3840, 2160); }
void BM_DecodePatch4K(benchmark::State& s) { decode_patch(s, 3840, 2160); }

// A host whose reply is there once a request has been written.
class AnsweringChannel : public net::Channel {
 public:
  net::Status write_all(std::span<const std::uint8_t>) override {
    asked_ = true;
    return {};
  }
  net::Status flush() override { return {}; }

 protected:
  bool asked_ = false;
};

// A host that answers any request with one reply line of `size` bytes, generated as it
// is read (so the host side holds none of it).
class LongLineChannel final : public AnsweringChannel {
 public:
  explicit LongLineChannel(std::size_t size) : size_(size) {}
  net::Result<std::size_t> read(std::span<std::uint8_t> buf) override {
    if (!asked_) return std::size_t{0};
    static const std::string head = R"({"ok":true,"pad":")";
    std::size_t n = 0;
    for (; n < buf.size() && pos_ < size_; ++n, ++pos_) {
      char c = 'x';
      if (pos_ < head.size())
        c = head[pos_];
      else if (pos_ == size_ - 3)
        c = '"';
      else if (pos_ == size_ - 2)
        c = '}';
      else if (pos_ == size_ - 1)
        c = '\n';
      buf[n] = static_cast<std::uint8_t>(c);
    }
    return n;
  }

 private:
  std::size_t size_;
  std::size_t pos_ = 0;
};

// One reply line, served verbatim to any request (the line is the parent's, shared).
class FixedReplyChannel final : public AnsweringChannel {
 public:
  explicit FixedReplyChannel(const std::string& line) : line_(line) {}
  net::Result<std::size_t> read(std::span<std::uint8_t> buf) override {
    if (!asked_) return std::size_t{0};
    const std::size_t n = std::min(buf.size(), line_.size() - pos_);
    std::memcpy(buf.data(), line_.data() + pos_, n);
    pos_ += n;
    return n;
  }

 private:
  const std::string& line_;
  std::size_t pos_ = 0;
};

// bench::peak_growth_mib, negative when the measurement failed.
double child_peak_mib(const std::function<bool()>& work) {
  return bench::peak_growth_mib(work).value_or(-1);
}

void BM_ReadLinePeakMemory40MiB(benchmark::State& state) {
  double peak_mib = 0;
  for (auto _ : state) {
    peak_mib = child_peak_mib([] {
      auto a = agent::Agent::with_channel(std::make_unique<LongLineChannel>(agent::kMaxReplyBytes),
                                          std::string(64, 'a'));
      auto r = a.exchange(nlohmann::json{{"op", "live"}});
      return r && r.value().text.size() == agent::kMaxReplyBytes;
    });
    if (peak_mib < 0) return state.SkipWithError("measurement failed");
  }
  const double line_mib = static_cast<double>(agent::kMaxReplyBytes) / (1024.0 * 1024.0);
  state.counters["peak_MiB"] = peak_mib;
  state.counters["ratio"] = peak_mib / line_mib;
}

// The peak memory of one observation of `line` (observe, then its metadata written out as a
// tool would), in MiB; negative when it failed.
double observe_peak_mib(const std::string& line) {
  return child_peak_mib([&] {
    auto a =
        agent::Agent::with_channel(std::make_unique<FixedReplyChannel>(line), std::string(64, 'a'));
    auto o = a.observe();
    if (!o) return false;
    const std::string text = json::write(o.value().metadata());
    return !text.empty();
  });
}

// A small full frame whose reply line is padded to 40 MiB with `item` repeated in the
// array `key` (an unused key, or "damage", which the statistics copy).
std::string hostile_line(const std::string& key, const std::string& item) {
  FrameEncoder enc;
  nlohmann::json message = enc.full(Picture::screen(64, 48, 3)).message;
  message["frame"] = "f1";
  std::string line = json::write(message);
  line.pop_back();  // the closing brace
  line += ",\"" + key + "\":[";
  const std::size_t room = agent::kMaxReplyBytes - line.size() - 3;  // "]}\n"
  const std::size_t count = room / (item.size() + 1);
  line.reserve(agent::kMaxReplyBytes);
  for (std::size_t i = 0; i < count; ++i) {
    if (i != 0) line += ',';
    line += item;
  }
  line += "]}\n";
  return line;
}

// Peak memory of one observation of a hostile reply: observe, then its metadata written
// out as a tool would.
void hostile_peak(benchmark::State& state, const std::string& key, const std::string& item) {
  const std::string line = hostile_line(key, item);
  double peak_mib = 0;
  for (auto _ : state) {
    peak_mib = observe_peak_mib(line);
    if (peak_mib < 0) return state.SkipWithError("observation failed");
  }
  const double line_mib = static_cast<double>(line.size()) / (1024.0 * 1024.0);
  state.counters["peak_MiB"] = peak_mib;
  state.counters["ratio"] = peak_mib / line_mib;
}

// The same measure for a valid full frame of an incompressible 1920 × 1080 picture, next to
// its line and its canvas (two RGB canvases and the RGBA picture).
void BM_ValidFramePeakNoise1080p(benchmark::State& state) {
  FrameEncoder enc;
  nlohmann::json message = enc.full(Picture::noise(1920, 1080, 4)).message;
  message["frame"] = "f1";
  const std::string line = json::write(message) + "\n";
  double peak_mib = 0;
  for (auto _ : state) {
    peak_mib = observe_peak_mib(line);
    if (peak_mib < 0) return state.SkipWithError("observation failed");
  }
  const double mib = 1024.0 * 1024.0;
  state.counters["peak_MiB"] = peak_mib;
  state.counters["line_MiB"] = static_cast<double>(line.size()) / mib;
  state.counters["canvas_MiB"] = 1920.0 * 1080.0 * 10.0 / mib;
}

void BM_HostilePeakUnusedIntegers(benchmark::State& s) { hostile_peak(s, "zzz", "0"); }
void BM_HostilePeakUnusedObjects(benchmark::State& s) { hostile_peak(s, "zzz", "{}"); }
void BM_HostilePeakDamageIntegers(benchmark::State& s) { hostile_peak(s, "damage", "0"); }
void BM_HostilePeakDamageObjects(benchmark::State& s) { hostile_peak(s, "damage", "{}"); }
// An escaped key: the line holds a backslash, so its texts are checked for the token.
void BM_HostilePeakEscapedKeyIntegers(benchmark::State& s) { hostile_peak(s, "z\\u007a", "0"); }

}  // namespace

BENCHMARK(BM_ReadLinePeakMemory40MiB)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ValidFramePeakNoise1080p)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_HostilePeakUnusedIntegers)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_HostilePeakUnusedObjects)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_HostilePeakDamageIntegers)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_HostilePeakDamageObjects)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_HostilePeakEscapedKeyIntegers)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ObserveFull1080p)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DecodeFull1080p)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ObservePatch1080p)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DecodePatch1080p)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ObserveFullPngZlib1_1080p)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ObserveFullPng1080p)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ObserveFullPngZlib1_4K)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ObserveFullPng4K)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ObserveFull4K)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DecodeFull4K)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ObservePatch4K)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DecodePatch4K)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
