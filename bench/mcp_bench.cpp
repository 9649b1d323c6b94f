// One remote_observe tool call of a 1920 × 1080 window and its three parts: the
// observation (exchange over loopback TLS and decoding of a full frame), the PNG encoding
// of the picture, and the Base64 encoding of the PNG; then the whole call with the
// response line written. The host sends a prepared full-frame line verbatim, so its own
// frame building stays out of the timing. The picture is screen-like (flat panels,
// text-like strokes, gradients).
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

}  // namespace

BENCHMARK_MAIN();
