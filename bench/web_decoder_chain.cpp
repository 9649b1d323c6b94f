// The 1% patch measurement shared by the native decoder library and its WebAssembly build:
// writes a chain (a full frame, then patches that each change 1% of the picture in ten
// rectangles spread over it) to a file for web_decoder_bench.mjs, and times the same chain
// through liborvix_web.so's entry points as the desktop viewer calls them (copy into the
// input buffer, decode). Usage: web_decoder_chain WIDTH HEIGHT PATCHES FILE
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "decoder/orvix_web.h"
#include "json/writer.h"
#include "standin/frame_encoder.h"

namespace {

bool decodeLine(const std::string& line) {
  std::uint8_t* buffer = prepare(line.size());
  if (buffer == nullptr) return false;
  std::memcpy(buffer, line.data(), line.size());
  return decode() == 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: web_decoder_chain WIDTH HEIGHT PATCHES FILE\n");
    return 2;
  }
  const auto w = static_cast<std::uint32_t>(std::stoul(argv[1]));
  const auto h = static_cast<std::uint32_t>(std::stoul(argv[2]));
  const auto n = static_cast<std::uint32_t>(std::stoul(argv[3]));
  // Ten rectangles of 1% / 10 of the picture each, as wide as tall in proportion.
  const std::uint32_t rw = std::max<std::uint32_t>(1, w * 3 / 40);
  const std::uint32_t rh = std::max<std::uint32_t>(1, h * 4 / 300);
  standin::FrameEncoder enc;
  standin::Built full = enc.full(standin::Picture::screen(w, h, 7));
  std::vector<std::string> lines = {json::write(full.message)};
  enc.accept(full);
  for (std::uint32_t i = 0; i < n; ++i) {
    standin::Picture next = enc.picture();
    std::vector<standin::Rect> rects;
    for (std::uint32_t k = 0; k < 10; ++k) {
      rects.push_back({(k * 353 + i * 17) % (w - rw), (k * 211 + i * 13) % (h - rh), rw, rh});
    }
    for (const standin::Rect& r : rects) next.scribble(r, i);
    standin::Built b = enc.patch_lz4(next, rects);
    lines.push_back(json::write(b.message));
    enc.accept(b);
  }
  std::ofstream file(argv[4], std::ios::binary);
  for (const std::string& line : lines) {
    const auto size = static_cast<std::uint32_t>(line.size());
    file.write(reinterpret_cast<const char*>(&size), 4);  // little-endian here
    file.write(line.data(), static_cast<std::streamsize>(line.size()));
  }
  // Five rounds over the chain; the median round's time per patch.
  std::vector<double> rounds;
  for (int round = 0; round < 5; ++round) {
    reset();
    if (!decodeLine(lines[0])) return 1;
    const auto start = std::chrono::steady_clock::now();
    for (std::size_t i = 1; i < lines.size(); ++i) {
      if (!decodeLine(lines[i])) return 1;
    }
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    rounds.push_back(took.count() / n);
  }
  std::sort(rounds.begin(), rounds.end());
  std::printf(
      "native liborvix_web.so: %ux%u, 1%% patch decode %.3f ms (median of 5 rounds of %u)\n", w, h,
      rounds[2], n);
  return 0;
}
