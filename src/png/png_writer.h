// PNG encoding of 8-bit RGB or RGBA pictures, tuned for screen content (zlib level 1 and
// the Up filter by default: fast, and within a few percent of the best size on UI pictures).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace png {

enum class Channels : std::uint8_t { rgb = 3, rgba = 4 };

struct EncodeOptions {
  int zlib_level = 1;
  bool interlaced = false;
};

// Encodes width × height pixels of `channels` bytes each (rows top to bottom, no padding).
// Returns false when the arguments are inconsistent or the encoder fails.
bool encode(std::span<const std::uint8_t> pixels, std::uint32_t width, std::uint32_t height,
            Channels channels, std::vector<std::uint8_t>& out, EncodeOptions options = {});

}  // namespace png
