// Decoding of a PNG's image data without libspng, for the one layout frame blocks use
// (8-bit samples, not interlaced): the IDAT chunks are checked against their CRCs, inflated
// as one zlib stream with ISA-L (Adler-32 checked) in bands of rows, and each band is
// unfiltered straight into the caller's buffer while it is still in cache. A wrong Adler-32
// is a refusal (libspng does not check it when it lies in a later chunk); anything else it
// does not settle for certain (other chunks after the image data, data left over, a
// malformed stream) is handed back unanswered, so that libspng gives the verdict.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace png::detail {

enum class ImageData {
  decoded,    // every check held; `out` holds the picture
  corrupt,    // the stream's Adler-32 does not match its data: the file is refused
  unsettled,  // anything else: decode the file another way (`out` may hold anything)
};

// Decodes the image of `file` (a whole PNG whose header libspng has read) into `out`, which
// holds height rows of width × channels bytes.
ImageData decode_image_data(std::span<const std::uint8_t> file, std::uint32_t width,
                            std::uint32_t height, std::size_t channels,
                            std::span<std::uint8_t> out);

}  // namespace png::detail
