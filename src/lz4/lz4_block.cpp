// LZ4 block codec on top of liblz4. Decompression is bounded by the caller's buffer and must
// fill it exactly; liblz4 takes int sizes, so anything larger is refused up front.
#include "lz4/lz4_block.h"

#include <lz4.h>

#include <climits>

namespace lz4 {

bool decompress_exact(std::span<const std::uint8_t> block, std::span<std::uint8_t> out) {
  if (out.empty() || block.empty()) return false;
  if (block.size() > static_cast<std::size_t>(INT_MAX) ||
      out.size() > static_cast<std::size_t>(INT_MAX)) {
    return false;
  }
  const int want = static_cast<int>(out.size());
  const int got = LZ4_decompress_safe(reinterpret_cast<const char*>(block.data()),
                                      reinterpret_cast<char*>(out.data()),
                                      static_cast<int>(block.size()), want);
  return got == want;
}

std::vector<std::uint8_t> compress(std::span<const std::uint8_t> bytes) {
  if (bytes.size() > static_cast<std::size_t>(LZ4_MAX_INPUT_SIZE)) return {};
  const int size = static_cast<int>(bytes.size());
  std::vector<std::uint8_t> out(static_cast<std::size_t>(LZ4_compressBound(size)));
  static const char kEmpty = 0;  // liblz4 wants a valid pointer even for no input
  const char* src = bytes.empty() ? &kEmpty : reinterpret_cast<const char*>(bytes.data());
  const int written = LZ4_compress_default(src, reinterpret_cast<char*>(out.data()), size,
                                           static_cast<int>(out.size()));
  if (written <= 0) return {};
  out.resize(static_cast<std::size_t>(written));
  return out;
}

}  // namespace lz4
