// One remote_observe tool call of a 1920 × 1080 window and its three parts: the
// observation (exchange over loopback TLS and decoding of a full frame), the PNG encoding
// of the picture, and the Base64 encoding of the PNG; then the whole call with the
// response line written. The host sends prepared lines verbatim, so its own frame
// building stays out of the timing. The picture is screen-like (flat panels, text-like
// strokes, gradients).
//
// The CPU time of a call (process CPU: the caller and the worker pool; the host's part is
// writing prepared lines) for a window that does not change and for one where a small
// area changes on every frame, each next to the same call with the PNG encoded afresh at
// zlib level 1, and next to one zlib level-1 encode of the picture alone.
#include <benchmark/benchmark.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "agent/agent.h"
#include "agent/lan.h"
#include "base64/base64.h"
#include "json/writer.h"
#include "net/buffered_reader.h"
#include "png/png_writer.h"
#include "standin/ai_host.h"
#include "standin/frame_encoder.h"
#include "tools/mcp/tools.h"

namespace {

constexpr std::uint32_t kWidth = 1920;
constexpr std::uint32_t kHeight = 1080;
constexpr double kPixelBytes = double{kWidth} * kHeight * 4;

std::shared_ptr<const std::string> full_line() {
  static const auto line = [] {
    standin::FrameEncoder encoder;
    nlohmann::json message = encoder.full(standin::Picture::screen(kWidth, kHeight, 7)).message;
    message["frame"] = "f0";
    return std::make_shared<const std::string>(json::write(message) + "\n");
  }();
  return line;
}

struct Loopback {
  Loopback() : host(standin::AiHost::start({.width = kWidth, .height = kHeight})) {
    if (!host) return;
    net::MemorySource source(host->invitation() + "\n");
    net::BufferedReader reader(source);
    auto c = agent::lan::connect(reader);
    if (c) {
      agent.emplace(
          agent::Agent::with_channel(std::move(c.value().stream), std::move(c.value().token)));
    }
  }
  // A full observation of the prepared frame.
  net::Result<agent::Observation> observe() {
    agent->invalidate();
    host->push(standin::AiFault::raw(full_line()));
    return agent->observe();
  }
  std::unique_ptr<standin::AiHost> host;
  std::optional<agent::Agent> agent;
};

// A full frame, then `count` frames after it: "same" ones, or patches that repaint a
// 256 × 32 area (a line of text, say) somewhere else each time.
struct Chain {
  std::shared_ptr<const std::string> full;
  std::vector<std::shared_ptr<const std::string>> next;
};

std::shared_ptr<const std::string> line_of(nlohmann::json message, std::size_t frame) {
  message["frame"] = "f" + std::to_string(frame);
  return std::make_shared<const std::string>(json::write(message) + "\n");
}

Chain chain(bool change, std::size_t count) {
  standin::FrameEncoder encoder;
  standin::Built full = encoder.full(standin::Picture::screen(kWidth, kHeight, 7));
  Chain c;
  c.full = line_of(full.message, 0);
  encoder.accept(std::move(full));
  for (std::size_t i = 1; i <= count; ++i) {
    standin::Built b;
    if (change) {
      standin::Picture picture = encoder.picture();
      const standin::Rect r{static_cast<std::uint32_t>(i * 97 % (kWidth - 256)),
                            static_cast<std::uint32_t>(i * 61 % (kHeight - 32)), 256, 32};
      picture.scribble(r, static_cast<std::uint32_t>(i));
      const standin::Rect rects[] = {r};
      b = encoder.patch_lz4(picture, rects);
    } else {
      b = encoder.same();
    }
    c.next.push_back(line_of(b.message, i));
    encoder.accept(std::move(b));
  }
  return c;
}

const Chain& same_chain() {
  static const Chain c = chain(false, 100);
  return c;
}

const Chain& change_chain() {
  static const Chain c = chain(true, 100);
  return c;
}

// The tool call as it was: the observation's PNG encoded afresh at zlib level 1.
nlohmann::json zlib1_call(agent::Agent& agent) {
  auto seen = agent.observe();
  if (!seen) return nullptr;
  const agent::Observation& o = seen.value();
  std::string text = json::write(o.metadata());
  std::vector<std::uint8_t> png;
  if (!png::encode(o.frame.pixels, o.frame.width, o.frame.height, png::Channels::rgba, png)) {
    return nullptr;
  }
  std::string data;
  base64::encode(png, data);
  nlohmann::json content = nlohmann::json::array();
  content.push_back({{"text", std::move(text)}, {"type", "text"}});
  content.push_back({{"data", std::move(data)}, {"mimeType", "image/png"}, {"type", "image"}});
  return {{"content", std::move(content)}};
}

// Tool calls along a chain; the full frame that starts it again is not timed.
void call_along(benchmark::State& state, const Chain& c, bool zlib1) {
  Loopback lb;
  if (!lb.agent) return state.SkipWithError("no connection");
  const nlohmann::json params = {{"name", "remote_observe"}};
  std::size_t i = c.next.size();
  std::size_t size = 0;
  for (auto _ : state) {
    if (i == c.next.size()) {
      state.PauseTiming();
      lb.agent->invalidate();
      lb.host->push(standin::AiFault::raw(c.full));
      auto first = lb.agent->observe();
      if (!first || !first.value().png()) return state.SkipWithError("full frame refused");
      i = 0;
      state.ResumeTiming();
    }
    lb.host->push(standin::AiFault::raw(c.next[i++]));
    nlohmann::json response = {{"id", 1}, {"jsonrpc", "2.0"}};
    response["result"] = zlib1 ? zlib1_call(*lb.agent) : mcp::call(*lb.agent, params);
    if (response["result"].is_null() || response["result"].contains("isError")) {
      return state.SkipWithError("observe failed");
    }
    const std::string line = json::write(response);
    size = line.size();
    benchmark::DoNotOptimize(line.data());
  }
  state.counters["response_MB"] = static_cast<double>(size) / 1e6;
}

void BM_ToolCallUnchanged1080p(benchmark::State& s) { call_along(s, same_chain(), false); }
void BM_ToolCallUnchangedZlib1_1080p(benchmark::State& s) { call_along(s, same_chain(), true); }
void BM_ToolCallSmallChange1080p(benchmark::State& s) { call_along(s, change_chain(), false); }
void BM_ToolCallSmallChangeZlib1_1080p(benchmark::State& s) { call_along(s, change_chain(), true); }

// The anchor: one zlib level-1 encode of the picture.
void BM_PngZlib1Encode1080p(benchmark::State& state) {
  const standin::Picture picture = standin::Picture::screen(kWidth, kHeight, 7);
  const std::vector<std::uint8_t> pixels = picture.rgba();
  std::vector<std::uint8_t> out;
  for (auto _ : state) {
    if (!png::encode(pixels, kWidth, kHeight, png::Channels::rgba, out)) {
      return state.SkipWithError("encode failed");
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["png_MB"] = static_cast<double>(out.size()) / 1e6;
}

void BM_Observation1080p(benchmark::State& state) {
  Loopback lb;
  if (!lb.agent) return state.SkipWithError("no connection");
  for (auto _ : state) {
    auto o = lb.observe();
    if (!o) return state.SkipWithError(o.error().message.c_str());
    benchmark::DoNotOptimize(o.value().frame.pixels.data());
  }
  state.counters["line_MB"] = static_cast<double>(full_line()->size()) / 1e6;
}

void BM_PngEncode1080p(benchmark::State& state) {
  Loopback lb;
  if (!lb.agent) return state.SkipWithError("no connection");
  auto o = lb.observe();
  if (!o) return state.SkipWithError(o.error().message.c_str());
  o.value().png_encoder.reset();  // nothing to reuse: every call encodes the whole picture
  std::size_t size = 0;
  for (auto _ : state) {
    auto png = o.value().png();
    if (!png) return state.SkipWithError(png.error().message.c_str());
    size = png.value().size();
    benchmark::DoNotOptimize(png.value().data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(kPixelBytes));
  state.counters["png_MB"] = static_cast<double>(size) / 1e6;
}

void BM_Base64OfPng1080p(benchmark::State& state) {
  Loopback lb;
  if (!lb.agent) return state.SkipWithError("no connection");
  auto o = lb.observe();
  if (!o) return state.SkipWithError(o.error().message.c_str());
  auto png = o.value().png();
  if (!png) return state.SkipWithError(png.error().message.c_str());
  std::string text;
  for (auto _ : state) {
    text.clear();
    base64::encode(png.value(), text);
    benchmark::DoNotOptimize(text.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(png.value().size()));
}

// The whole tool call and the response line it becomes.
void BM_ObserveToolCall1080p(benchmark::State& state) {
  Loopback lb;
  if (!lb.agent) return state.SkipWithError("no connection");
  const nlohmann::json params = {{"name", "remote_observe"}};
  std::size_t size = 0;
  for (auto _ : state) {
    lb.agent->invalidate();
    lb.host->push(standin::AiFault::raw(full_line()));
    nlohmann::json response = {{"id", 1}, {"jsonrpc", "2.0"}};
    response["result"] = mcp::call(*lb.agent, params);
    if (response["result"].contains("isError")) return state.SkipWithError("observe failed");
    const std::string line = json::write(response);
    size = line.size();
    benchmark::DoNotOptimize(line.data());
  }
  state.counters["response_MB"] = static_cast<double>(size) / 1e6;
}

BENCHMARK(BM_Observation1080p)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PngEncode1080p)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Base64OfPng1080p)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ObserveToolCall1080p)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PngZlib1Encode1080p)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_ToolCallUnchangedZlib1_1080p)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_ToolCallUnchanged1080p)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_ToolCallSmallChangeZlib1_1080p)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime();
BENCHMARK(BM_ToolCallSmallChange1080p)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

}  // namespace

BENCHMARK_MAIN();
