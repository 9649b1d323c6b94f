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

std::span<const std::uint8_t> compress_into(std::span<const std::uint8_t> bytes,
                                            std::vector<std::uint8_t>& buffer) {
  if (bytes.size() > static_cast<std::size_t>(LZ4_MAX_INPUT_SIZE)) return {};
  const int size = static_cast<int>(bytes.size());
  const auto bound = static_cast<std::size_t>(LZ4_compressBound(size));
  if (buffer.size() < bound) buffer.resize(bound);
  static const char kEmpty = 0;  // liblz4 wants a valid pointer even for no input
  const char* src = bytes.empty() ? &kEmpty : reinterpret_cast<const char*>(bytes.data());
  const int written = LZ4_compress_default(src, reinterpret_cast<char*>(buffer.data()), size,
                                           static_cast<int>(bound));
  if (written <= 0) return {};
  return {buffer.data(), static_cast<std::size_t>(written)};
}

std::vector<std::uint8_t> compress(std::span<const std::uint8_t> bytes) {
  std::vector<std::uint8_t> out;
  const std::span<const std::uint8_t> block = compress_into(bytes, out);
  out.resize(block.size());
  return out;
}

}  // namespace lz4
