// Base64 throughput on frame-block sizes: decode of a 30 MB text, encode of 24 MB.
#include "base64/base64.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

// Xorshift generator with a fixed seed, so each run gets the same bytes. The state must start
// nonzero, because the shifts and XORs map zero to zero for good.
std::vector<std::uint8_t> noise(std::size_t n) {
  std::vector<std::uint8_t> v(n);
  std::uint64_t s = 0x9E3779B97F4A7C15u;
  for (auto& b : v) {
    s ^= s << 13;
    s ^= s >> 7;
    s ^= s << 17;
    b = static_cast<std::uint8_t>(s);
  }
  return v;
}

void BM_Decode30MB(benchmark::State& state) {
  // 30,000,000 / 4 * 3 gives 22,500,000 bytes, a multiple of three, so the text is exactly
  // 30,000,000 characters with no padding.
  const std::string text = base64::encode(noise(30'000'000 / 4 * 3));
  std::vector<std::uint8_t> out;
  for (auto _ : state) {
    const bool ok = base64::decode(text, out);
    benchmark::DoNotOptimize(ok);
    benchmark::DoNotOptimize(out.data());
  }
  // Counts the encoded text, whereas the encode benchmark counts raw bytes, so the two rates
  // differ in basis.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_Decode30MB)->Unit(benchmark::kMillisecond);

void BM_Encode24MB(benchmark::State& state) {
  const std::vector<std::uint8_t> data = noise(24'000'000);
  std::string out;
  for (auto _ : state) {
    out.clear();
    base64::encode(data, out);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(data.size()));
}
BENCHMARK(BM_Encode24MB)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
