// Digests of a 3840 x 2160 RGB canvas: BLAKE3 on one thread and with the worker pool,
// SHA-256, and the BLAKE3 tree after patches of several shapes. The pooled ones are timed in
// real time, since their work runs on other threads.
#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>

#include "digest/blake3_tree.h"
#include "digest/digest.h"
#include "digest/worker_pool.h"

namespace {

const std::vector<std::uint8_t>& canvas() {
  static const std::vector<std::uint8_t> data = [] {
    std::vector<std::uint8_t> v(std::size_t{3840} * 2160 * 3);
    for (std::size_t i = 0; i < v.size(); ++i) v[i] = static_cast<std::uint8_t>((i * 31 + 7) % 251);
    return v;
  }();
  return data;
}

template <digest::Digest (*Hash)(std::span<const std::uint8_t>)>
void run(benchmark::State& state) {
  const auto& bytes = canvas();
  for (auto _ : state) benchmark::DoNotOptimize(Hash(bytes));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}

void BM_Blake3SingleThread(benchmark::State& state) { run<digest::blake3_single_thread>(state); }
void BM_Blake3AllThreads(benchmark::State& state) {
  run<digest::blake3>(state);
  state.counters["threads"] = static_cast<double>(digest::detail::worker_count() + 1);
}
void BM_Sha256(benchmark::State& state) { run<digest::sha256>(state); }

// The kept-value tree after a change of about 1% of the canvas: ten 288 × 29 rectangles
// spread over it (0), ten wide ones of 1920 × 4 (1), ten tall ones of 29 × 288 (2), ten
// columns of 4 × 2160 (3), one strip of 22 whole rows (4). "rehashed" is the share of the
// canvas hashed again.
void BM_Blake3TreeChanged(benchmark::State& state) {
  static constexpr std::size_t kSizes[][2] = {
      {288, 29}, {1920, 4}, {29, 288}, {4, 2160}, {3840, 22}};
  static constexpr const char* kNames[] = {"spread", "wide", "tall", "columns", "strip"};
  constexpr std::size_t W = 3840, H = 2160;
  const auto shape = static_cast<std::size_t>(state.range(0));
  const auto [w, h] = kSizes[shape];
  std::vector<digest::Blake3Tree::Range> rects;
  for (std::size_t k = 0; k < (shape == 4 ? 1 : 10); ++k) {
    const std::size_t x = (k * 353) % (W - w + 1), y = (k * 211) % (H - h + 1);
    rects.push_back({(y * W + x) * 3, (y * W + x + w) * 3, h, W * 3});
  }
  const auto& bytes = canvas();
  digest::Blake3Tree tree;
  tree.all(bytes);
  tree.commit();
  for (auto _ : state) benchmark::DoNotOptimize(tree.changed(bytes, rects));
  state.SetLabel(kNames[shape]);
  state.counters["rehashed"] =
      static_cast<double>(tree.rehashed_bytes()) / static_cast<double>(bytes.size());
}

BENCHMARK(BM_Blake3SingleThread)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Blake3AllThreads)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Sha256)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Blake3TreeChanged)->DenseRange(0, 4)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
