// Hand-made PNG files for tests: any colour type and bit depth, optional extra chunks
// before the image data (an animation control chunk, say), filter type 0 rows.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <zlib.h>

namespace fixture {

inline void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

inline void chunk(std::vector<std::uint8_t>& out, const char type[5],
                  const std::vector<std::uint8_t>& data) {
  put32(out, static_cast<std::uint32_t>(data.size()));
  const std::size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  const uLong crc = crc32(0L, out.data() + start, static_cast<uInt>(out.size() - start));
  put32(out, static_cast<std::uint32_t>(crc));
}

// `samples`: height rows of width × channels × bit_depth / 8 bytes (without filter bytes).
inline std::vector<std::uint8_t> png_file(std::uint32_t width, std::uint32_t height,
                                          std::uint8_t bit_depth, std::uint8_t color_type,
                                          const std::vector<std::uint8_t>& samples,
                                          const std::vector<std::string>& extra_chunks = {}) {
  std::vector<std::uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<std::uint8_t> ihdr;
  put32(ihdr, width);
  put32(ihdr, height);
  ihdr.insert(ihdr.end(), {bit_depth, color_type, 0, 0, 0});
  chunk(out, "IHDR", ihdr);
  if (color_type == 3) chunk(out, "PLTE", {0, 0, 0, 255, 255, 255});
  for (const std::string& type : extra_chunks) {
    chunk(out, type.c_str(), std::vector<std::uint8_t>(type == "acTL" ? 8 : 0, 0));
  }
  const std::size_t row = height ? samples.size() / height : 0;
  std::vector<std::uint8_t> raw;
  for (std::uint32_t y = 0; y < height; ++y) {
    raw.push_back(0);
    raw.insert(raw.end(), samples.begin() + static_cast<std::ptrdiff_t>(y * row),
               samples.begin() + static_cast<std::ptrdiff_t>((y + 1) * row));
  }
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  std::vector<std::uint8_t> z(size);
  compress(z.data(), &size, raw.data(), static_cast<uLong>(raw.size()));
  z.resize(size);
  chunk(out, "IDAT", z);
  chunk(out, "IEND", {});
  return out;
}

}  // namespace fixture
