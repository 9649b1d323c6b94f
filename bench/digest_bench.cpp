// Digests of a 3840 x 2160 RGB canvas: BLAKE3 on one thread and with the worker pool, and
// SHA-256. The pooled one is timed in real time, since its work runs on other threads.
#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>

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

BENCHMARK(BM_Blake3SingleThread)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Blake3AllThreads)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Sha256)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
