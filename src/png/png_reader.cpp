// PNG reader on top of libspng: strict CRCs on every chunk, chunk and image memory capped at
// kMemoryLimit, samples delivered as stored (de-interlaced), and the file read to its end.
// The image data of plain 8-bit RGB and RGBA files is inflated with ISA-L instead (see
// image_data.h), which also refuses a wrong Adler-32; libspng decodes whatever that path
// leaves unsettled.
#include "png/png_reader.h"

#include <spng.h>

#include <cstring>

#include "png/image_data.h"

namespace png {
namespace {

constexpr std::size_t kSignatureSize = 8;

std::uint32_t read_be32(const std::uint8_t* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
         std::uint32_t{p[3]};
}

bool type_is(const std::uint8_t* p, const char (&name)[5]) {
  for (int i = 0; i < 4; ++i) {
    if (p[i] != static_cast<std::uint8_t>(name[i])) return false;
  }
  return true;
}

struct ChunkWalk {
  bool animated = false;      // an animation control chunk comes before the first IDAT
  bool end_complete = false;  // the first IEND chunk is whole, with its fixed CRC
};

// Walks the raw chunk list. libspng knows no animation chunks, and it accepts a file cut
// inside the CRC of IEND; both are settled here. Other framing errors are libspng's to report.
ChunkWalk walk_chunks(std::span<const std::uint8_t> file) {
  static constexpr std::uint8_t kEndCrc[4] = {0xAE, 0x42, 0x60, 0x82};
  ChunkWalk walk;
  if (file.size() < kSignatureSize) return walk;
  bool seen_data = false;
  std::size_t pos = kSignatureSize;
  while (file.size() - pos >= 8) {
    const std::size_t length = read_be32(file.data() + pos);
    const std::uint8_t* type = file.data() + pos + 4;
    if (file.size() - pos - 8 < length + 4) break;  // data and CRC
    if (type_is(type, "IDAT")) seen_data = true;
    if (type_is(type, "acTL") && !seen_data) walk.animated = true;
    if (type_is(type, "IEND")) {
      walk.end_complete = length == 0 && std::memcmp(type + 4, kEndCrc, 4) == 0;
      break;
    }
    pos += 8 + length + 4;
  }
  return walk;
}

}  // namespace

struct Reader::Impl {
  spng_ctx* ctx = nullptr;
  std::span<const std::uint8_t> file;
  std::size_t image_size = 0;

  void reset() {
    if (ctx != nullptr) spng_ctx_free(ctx);
    ctx = nullptr;
    file = {};
    image_size = 0;
  }
  ~Impl() { reset(); }
};

Reader::Reader() : impl_(std::make_unique<Impl>()) {}
Reader::~Reader() = default;

bool Reader::open(std::span<const std::uint8_t> file) {
  impl_->reset();
  header_ = Header{};

  spng_ctx* ctx = spng_ctx_new(0);
  if (ctx == nullptr) return false;
  impl_->ctx = ctx;
  if (spng_set_crc_action(ctx, SPNG_CRC_ERROR, SPNG_CRC_ERROR) != 0 ||
      spng_set_chunk_limits(ctx, kMemoryLimit, kMemoryLimit) != 0 ||
      spng_set_png_buffer(ctx, file.data(), file.size()) != 0) {
    impl_->reset();
    return false;
  }

  spng_ihdr ihdr{};
  std::size_t size = 0;
  if (spng_decode_chunks(ctx) != 0 || spng_get_ihdr(ctx, &ihdr) != 0 ||
      spng_decoded_image_size(ctx, SPNG_FMT_PNG, &size) != 0 || size > kMemoryLimit) {
    impl_->reset();
    return false;
  }
  impl_->file = file;
  impl_->image_size = size;
  header_.width = ihdr.width;
  header_.height = ihdr.height;
  header_.bit_depth = ihdr.bit_depth;
  header_.color_type = ihdr.color_type;
  header_.interlaced = ihdr.interlace_method != 0;
  header_.animated = walk_chunks(file).animated;
  return true;
}

bool Reader::decode(std::span<std::uint8_t> out) {
  spng_ctx* ctx = impl_->ctx;
  if (ctx == nullptr || out.size() != impl_->image_size) return false;
  // 8-bit RGB and RGBA, not interlaced: the faster inflate, when it settles the file.
  const bool plain = header_.bit_depth == 8 && !header_.interlaced &&
                     (header_.color_type == 2 || header_.color_type == 6);
  if (plain) {
    const detail::ImageData result = detail::decode_image_data(
        impl_->file, header_.width, header_.height, header_.color_type == 2 ? 3 : 4, out);
    if (result != detail::ImageData::unsettled) {
      impl_->reset();
      return result == detail::ImageData::decoded;
    }
  }
  const bool ok = spng_decode_image(ctx, out.data(), out.size(), SPNG_FMT_PNG, 0) == 0 &&
                  spng_decode_chunks(ctx) == 0 && walk_chunks(impl_->file).end_complete;
  impl_->reset();  // one decode per open
  return ok;
}

}  // namespace png
