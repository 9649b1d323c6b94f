// PNG writer on top of libspng, writing straight into the caller's vector.
#include "png/png_writer.h"

#include <spng.h>

#include <cstddef>
#include <limits>
#include <memory>
#include <new>

namespace png {
namespace {

struct CtxFree {
  void operator()(spng_ctx* ctx) const { spng_ctx_free(ctx); }
};

// Called by libspng with each piece of encoded output. An exception must not unwind through the
// library's C frames, so a failed allocation becomes an error code, which makes the encode call in
// encode() fail.
int append(spng_ctx* /*ctx*/, void* user, void* data, std::size_t length) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(user);
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  try {
    out->insert(out->end(), bytes, bytes + length);
  } catch (const std::bad_alloc&) {
    return SPNG_IO_ERROR;
  }
  return 0;
}

}  // namespace

bool encode(std::span<const std::uint8_t> pixels, std::uint32_t width, std::uint32_t height,
            Channels channels, std::vector<std::uint8_t>& out, EncodeOptions options) {
  out.clear();
  if (width == 0 || height == 0) return false;
  if (channels != Channels::rgb && channels != Channels::rgba) return false;
  // The enumerator values are the bytes per pixel: 1920 RGB pixels give 1920 × 3 = 5760 bytes a
  // row.
  const std::size_t row = std::size_t{width} * static_cast<std::size_t>(channels);
  // Dividing instead of multiplying keeps the test itself from overflowing; height is known to be
  // nonzero here. Only then can row * height be trusted in the size comparison.
  if (row > std::numeric_limits<std::size_t>::max() / height) return false;
  if (pixels.size() != row * height) return false;

  std::unique_ptr<spng_ctx, CtxFree> ctx(spng_ctx_new(SPNG_CTX_ENCODER));
  if (!ctx) return false;
  spng_ihdr ihdr{};
  ihdr.width = width;
  ihdr.height = height;
  ihdr.bit_depth = 8;
  ihdr.color_type =
      channels == Channels::rgb ? SPNG_COLOR_TYPE_TRUECOLOR : SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
  ihdr.interlace_method = options.interlaced ? SPNG_INTERLACE_ADAM7 : SPNG_INTERLACE_NONE;
  if (options.zlib_level < -1 || options.zlib_level > 9) return false;  // -1: zlib default

  // The stream, header and options must be set before the encode call, which reads the pixels in
  // the header's own format and, with the finalize flag, also writes the end chunk.
  if (spng_set_png_stream(ctx.get(), append, &out) != 0 || spng_set_ihdr(ctx.get(), &ihdr) != 0 ||
      spng_set_option(ctx.get(), SPNG_IMG_COMPRESSION_LEVEL, options.zlib_level) != 0 ||
      spng_set_option(ctx.get(), SPNG_FILTER_CHOICE, SPNG_FILTER_CHOICE_UP) != 0 ||
      spng_encode_image(ctx.get(), pixels.data(), pixels.size(), SPNG_FMT_PNG,
                        SPNG_ENCODE_FINALIZE) != 0) {
    // An encode that fails midway may already have appended bytes through the callback.
    out.clear();
    return false;
  }
  return true;
}

}  // namespace png
