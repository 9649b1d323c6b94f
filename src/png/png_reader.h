// PNG decoding for frame blocks: header first (so callers can check size and format before
// any pixel work), then the stored samples without any transformation, with a memory cap.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace png {

struct Header {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint8_t bit_depth = 0;
  std::uint8_t color_type = 0;  // 2 = truecolour RGB, 6 = RGBA, ...
  bool interlaced = false;
  bool animated = false;  // an animation control chunk comes before the image data
};

// Decoder limits: the memory the PNG library may use for one image.
inline constexpr std::size_t kMemoryLimit = 33'554'432;

// One PNG file being decoded. The file bytes must outlive the reader.
class Reader {
 public:
  Reader();
  ~Reader();
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;

  // Reads the signature, the header chunk and the chunks up to the image data.
  // Returns false when any of it cannot be read, or when the decoded image would exceed
  // kMemoryLimit.
  bool open(std::span<const std::uint8_t> file);
  const Header& header() const { return header_; }

  // Decodes the image (de-interlaced, samples as stored) into `out`, which must hold
  // exactly width × height × channels × bit_depth / 8 bytes (below 8 bits a row is padded
  // to whole bytes), then reads on to the end chunk. Returns false on any error.
  bool decode(std::span<std::uint8_t> out);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  Header header_;
};

}  // namespace png
