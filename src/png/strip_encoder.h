// PNG encoding of screen pictures that are encoded again and again (the agent's
// observations): fast, parallel, and incremental.
//
// The picture is cut into strips of rows. Each strip is filtered on its own (its first row
// with Sub, the others with Up, so no strip looks at the row above it) and deflated on its
// own with ISA-L (a fresh history, ending on a byte boundary with a flush), into an IDAT
// chunk of its own. The strips concatenate into one standard zlib stream: a 2-byte header
// in the first IDAT chunk, the strips, and the Adler-32 of the whole (combined from the
// strips' own) in the last one. Strips of large pictures are encoded on the shared worker
// pool.
//
// With `keep` set, the encoder keeps every strip it made with a BLAKE3 fingerprint of the
// strip's pixel rows; the next picture of the same size and format reuses each strip
// whose rows are unchanged and encodes only the others. The check is on the pixels
// themselves, so any picture may be passed, in any order, from any source.
//
// Safe for concurrent use (calls are serialised); owns all its buffers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include "png/png_writer.h"

namespace png {

class StripEncoder {
 public:
  // `keep`: keep the strips for reuse by the next call (a one-shot encoder saves the
  // fingerprints).
  explicit StripEncoder(bool keep = true);
  ~StripEncoder();
  StripEncoder(const StripEncoder&) = delete;
  StripEncoder& operator=(const StripEncoder&) = delete;

  // Encodes width × height pixels of `channels` bytes each (rows top to bottom, no
  // padding) as a PNG file in `out`: 8 bits a channel, not interlaced, chunks IHDR, IDAT
  // and IEND only. Returns false, with `out` empty, when the arguments are inconsistent or
  // memory runs out.
  bool encode(std::span<const std::uint8_t> pixels, std::uint32_t width, std::uint32_t height,
              Channels channels, std::vector<std::uint8_t>& out);

  // What the last successful call did: strips taken over from the call before, and strips
  // encoded.
  struct Counts {
    std::size_t reused = 0;
    std::size_t encoded = 0;
  };
  Counts last_counts() const;

  // Rows per strip for pictures of `row_bytes` bytes a row (about 256 KiB of pixels).
  static std::uint32_t strip_rows(std::size_t row_bytes);

 private:
  struct Strip;

  bool encode_strips(std::span<const std::uint8_t> pixels, std::size_t row_bytes,
                     std::uint32_t height, std::size_t bytes_per_pixel);

  mutable std::mutex mutex_;
  const bool keep_;
  std::vector<Strip> strips_;
  std::uint32_t width_ = 0;
  std::uint32_t height_ = 0;
  Channels channels_ = Channels::rgba;
  Counts counts_;
};

}  // namespace png
