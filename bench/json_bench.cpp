// Reading a frame line of about 30 MB (one Base64 block, a window, a few dozen controls)
// from a padded buffer, and writing a metadata object with 200 controls. The Reader is
// reused across iterations, as a decoder does. Also: trimming the same line to its wanted
// members (the check the agent runs before reading a reply), against the read.
#include <cstdint>
#include <string>

#include <benchmark/benchmark.h>

#include "json/member_scan.h"
#include "json/reader.h"
#include "json/writer.h"

namespace {

// Deterministic pseudo-random Base64 text of `size` characters (a multiple of 4).
std::string base64_text(std::size_t size) {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  // The alphabet used here has no '=' sign, which is why the size has to be a multiple of 4 for
  // the text to be whole Base64.
  std::string text(size, 'A');
  // A fixed seed gives the same text on every run, so results compare. It must not be zero,
  // because shifts and XORs would then yield zero for ever.
  std::uint64_t state = 0x9E3779B97F4A7C15ULL;
  for (char& c : text) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    // The low six bits give an index from 0 to 63, so the literal's closing NUL at 64 is never
    // picked.
    c = kAlphabet[state & 63];
  }
  return text;
}

std::string control(int i) {
  const std::string n = std::to_string(i);
  // The raw strings keep the backslashes, so the JSON holds escaped quotes beside multi-byte
  // characters, and a reader has to handle both. For i = 199 the rect is [1393,587,120,32].
  return R"({"id":)" + n + R"(,"name":"Button )" + n + R"(","role":"button","rect":[)" +
         std::to_string(i * 7 % 3000) + "," + std::to_string(i * 13 % 2000) +
         R"(,120,32],"enabled":true,"focused":false,"value":"Ok \")" + n +
         R"(\" – 确定","children":[]})";
}

std::string controls(int count) {
  std::string list = "[";
  // The comma goes before every element but the first, so a count of 0 gives a valid empty list.
  for (int i = 0; i < count; ++i) list += (i ? "," : "") + control(i);
  return list + "]";
}

const std::string& frame_line() {
  // Built once, on first use. The library may call a benchmark function several times to settle
  // its iteration count, and the 30 MB are not generated again.
  static const std::string line = [] {
    std::string text =
        R"({"ok":true,"video":{"seq":2,"size":[3840,2160],"kind":"full","base":null,"blocks":[[0,0,")" +
        base64_text(30'000'000) + R"("]],"blake3":")" + std::string(64, 'a') +
        R"("},"window":{"rect":[-8,-8,3840,2160],"xid":4242,"title":"Editor – 文档"},"controls":)" +
        controls(40) + "}";
    // Adds room behind the text without changing its length. Returning the local by move or in
    // place keeps this allocation, while a copy need not keep the spare room.
    text.reserve(text.size() + json::kPadding);
    return text;
  }();
  return line;
}

void BM_ReadFrameLine(benchmark::State& state) {
  const std::string& line = frame_line();
  json::Reader reader;
  json::Element root;
  for (auto _ : state) {
    if (!reader.read(line, root, true)) {
      // SkipWithError marks the run as failed but does not leave the loop, hence the break.
      state.SkipWithError("frame line refused");
      break;
    }
    benchmark::DoNotOptimize(root);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(line.size()));
}

void BM_WriteMetadata(benchmark::State& state) {
  // Parsed before the loop, so just the writing is timed.
  const std::optional<nlohmann::json> metadata = json::read_value(
      R"({"seq":2,"width":3840,"height":2160,"kind":"patch","window":{"rect":[-8,-8,3840,2160],"xid":4242,"title":"Editor"},"controls":)" +
      controls(200) +
      R"(,"inputOk":true,"clipText":null,"displayModes":[[3840,2160,60],[1920,1080,60]]})");
  if (!metadata) {
    state.SkipWithError("metadata refused");
    return;
  }
  std::string out;
  for (auto _ : state) {
    // Clearing drops the text but keeps the storage, so later passes are mostly free of
    // allocation.
    out.clear();
    json::write(*metadata, out);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(out.size()));
}

void BM_WriteLargeText(benchmark::State& state) {
  const std::string text = base64_text(30'000'000);
  std::string out;
  for (auto _ : state) {
    out.clear();
    // Base64 text has no quote, backslash or control character, so this times long runs that need
    // no mandatory escapes.
    json::write_text(text, out);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}

void BM_ScanFrameLine(benchmark::State& state) {
  // The copy is made ahead of the loop and leaves the shared line untouched.
  std::string line = frame_line();
  // The line has no top-level "frame", so the scan also covers a wanted member that is absent.
  const std::string_view keys[] = {"ok", "video", "window", "controls", "frame"};
  json::MemberText found[std::size(keys)];
  for (auto _ : state) {
    if (json::scan_members(line, keys, found) != json::Scan::object) {
      state.SkipWithError("frame line refused");
      break;
    }
    benchmark::DoNotOptimize(found);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(line.size()));
}

BENCHMARK(BM_ReadFrameLine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanFrameLine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteMetadata)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WriteLargeText)->Unit(benchmark::kMillisecond);

}  // namespace

// Stands outside the unnamed namespace because it defines main, which must be the program's global
// entry point.
BENCHMARK_MAIN();
