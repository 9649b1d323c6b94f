// The PNG reader of the WebAssembly decoder: libspng and ISA-L have no source that builds
// for WebAssembly here, so this reader stands in for png_reader.cpp and image_data.cpp with
// zlib's inflate. It keeps their rules for what frame blocks use: every chunk's CRC checked,
// the header validated, unknown critical chunks refused, memory capped at kMemoryLimit, the
// zlib stream's Adler-32 checked, the file read to a whole end chunk. It decodes 8-bit RGB
// and RGBA, interlaced or not (all a frame block may hold); any other layout opens, so the
// decoder can judge its header, but does not decode.
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "png/png_reader.h"

namespace png {
namespace {

constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
constexpr std::uint32_t kMaxLength = 0x7FFF'FFFF;

std::uint32_t read_be32(const std::uint8_t* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
         std::uint32_t{p[3]};
}

struct Chunk {
  std::size_t pos = 0;  // of its length field
  std::uint32_t length = 0;
  const std::uint8_t* type = nullptr;
  const std::uint8_t* data = nullptr;
  bool is(const char (&name)[5]) const { return std::memcmp(type, name, 4) == 0; }
  std::size_t end() const { return pos + 12 + length; }
};

// The chunk at pos, whole and with a CRC that holds; false otherwise.
bool chunk_at(std::span<const std::uint8_t> file, std::size_t pos, Chunk& c) {
  if (file.size() < pos || file.size() - pos < 12) return false;
  c.pos = pos;
  c.length = read_be32(file.data() + pos);
  c.type = file.data() + pos + 4;
  c.data = c.type + 4;
  if (c.length > kMaxLength || file.size() - pos - 12 < c.length) return false;
  for (int i = 0; i < 4; ++i) {
    const std::uint8_t t = c.type[i];
    if (!((t >= 'A' && t <= 'Z') || (t >= 'a' && t <= 'z'))) return false;
  }
  const uLong crc = crc32(crc32(0L, Z_NULL, 0), c.type, 4 + c.length);
  return crc == read_be32(c.data + c.length);
}

bool critical(const Chunk& c) { return (c.type[0] & 0x20) == 0; }

// After the image data: any ancillary chunks, then a whole end chunk.
bool end_follows(std::span<const std::uint8_t> file, std::size_t pos) {
  Chunk c;
  for (;;) {
    if (!chunk_at(file, pos, c)) return false;
    if (c.is("IEND")) return c.length == 0;
    if (critical(c)) return false;  // a second run of image data, or an unknown one
    pos = c.end();
  }
}

bool valid_layout(std::uint8_t depth, std::uint8_t colour) {
  switch (colour) {
    case 0:
      return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
    case 3:
      return depth == 1 || depth == 2 || depth == 4 || depth == 8;
    case 2:
    case 4:
    case 6:
      return depth == 8 || depth == 16;
    default:
      return false;
  }
}

std::size_t channels_of(std::uint8_t colour) {
  switch (colour) {
    case 2:
      return 3;
    case 4:
      return 2;
    case 6:
      return 4;
    default:
      return 1;
  }
}

std::uint8_t paeth(std::uint8_t a, std::uint8_t b, std::uint8_t c) {
  const int p = int{a} + int{b} - int{c};
  const int pa = p > a ? p - a : a - p;
  const int pb = p > b ? p - b : b - p;
  const int pc = p > c ? p - c : c - p;
  if (pa <= pb && pa <= pc) return a;
  return pb <= pc ? b : c;
}

// Undoes one row's filter in place; prev is the row above (unfiltered) or null.
bool unfilter(std::uint8_t type, std::uint8_t* row, const std::uint8_t* prev, std::size_t n,
              std::size_t bpp) {
  switch (type) {
    case 0:
      return true;
    case 1:
      for (std::size_t i = bpp; i < n; ++i)
        row[i] = static_cast<std::uint8_t>(row[i] + row[i - bpp]);
      return true;
    case 2:
      if (prev != nullptr) {
        for (std::size_t i = 0; i < n; ++i) row[i] = static_cast<std::uint8_t>(row[i] + prev[i]);
      }
      return true;
    case 3:
      for (std::size_t i = 0; i < n; ++i) {
        const int left = i >= bpp ? row[i - bpp] : 0;
        const int up = prev != nullptr ? prev[i] : 0;
        row[i] = static_cast<std::uint8_t>(row[i] + ((left + up) >> 1));
      }
      return true;
    case 4:
      for (std::size_t i = 0; i < n; ++i) {
        const std::uint8_t left = i >= bpp ? row[i - bpp] : 0;
        const std::uint8_t up = prev != nullptr ? prev[i] : 0;
        const std::uint8_t corner = (i >= bpp && prev != nullptr) ? prev[i - bpp] : 0;
        row[i] = static_cast<std::uint8_t>(row[i] + paeth(left, up, corner));
      }
      return true;
    default:
      return false;
  }
}

// Inflates the run of IDAT chunks from pos into exactly expected bytes (Adler-32 checked, no
// data left over) and moves pos past the run; false otherwise.
bool inflate_run(std::span<const std::uint8_t> file, std::size_t& pos, std::size_t expected,
                 std::vector<std::uint8_t>& out) {
  out.resize(expected);
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return false;
  std::uint8_t spare = 0;
  bool ended = false;
  bool ok = true;
  std::size_t written = 0;
  Chunk c;
  while (ok && chunk_at(file, pos, c) && c.is("IDAT")) {
    pos = c.end();
    z.next_in = const_cast<Bytef*>(c.data);
    z.avail_in = c.length;
    while (ok && z.avail_in > 0) {
      if (ended) {
        ok = false;
        break;
      }
      const bool full = written == expected;
      z.next_out = full ? &spare : out.data() + written;
      z.avail_out =
          full ? 1 : static_cast<uInt>(std::min<std::size_t>(expected - written, 1u << 30));
      const uInt room = z.avail_out;
      const int r = inflate(&z, Z_NO_FLUSH);
      if (r != Z_OK && r != Z_STREAM_END) ok = false;
      if (full && room != z.avail_out) ok = false;  // more data than the image holds
      if (!full) written += room - z.avail_out;
      if (r == Z_STREAM_END) ended = true;
    }
  }
  inflateEnd(&z);
  return ok && ended && written == expected;
}

// The seven passes of Adam7 interlacing: first column and row, then the steps.
struct Pass {
  std::size_t x0, y0, dx, dy;
};
constexpr Pass kAdam7[7] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                            {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};

// Decodes interlaced 8-bit samples of bpp bytes a pixel from pos into out (rows of
// width × bpp bytes), the passes unfiltered and put in place.
bool decode_interlaced(std::span<const std::uint8_t> file, std::size_t& pos, std::size_t width,
                       std::size_t height, std::size_t bpp, std::span<std::uint8_t> out) {
  std::size_t expected = 0;
  for (const Pass& p : kAdam7) {
    const std::size_t pw = width > p.x0 ? (width - p.x0 + p.dx - 1) / p.dx : 0;
    const std::size_t ph = height > p.y0 ? (height - p.y0 + p.dy - 1) / p.dy : 0;
    if (pw != 0 && ph != 0) expected += ph * (1 + pw * bpp);
  }
  std::vector<std::uint8_t> data;
  if (!inflate_run(file, pos, expected, data)) return false;
  std::size_t at = 0;
  for (const Pass& p : kAdam7) {
    const std::size_t pw = width > p.x0 ? (width - p.x0 + p.dx - 1) / p.dx : 0;
    const std::size_t ph = height > p.y0 ? (height - p.y0 + p.dy - 1) / p.dy : 0;
    if (pw == 0 || ph == 0) continue;
    const std::size_t row = pw * bpp;
    for (std::size_t y = 0; y < ph; ++y) {
      std::uint8_t* line = data.data() + at + 1;
      if (!unfilter(line[-1], line, y == 0 ? nullptr : line - (row + 1), row, bpp)) return false;
      std::uint8_t* target = out.data() + (p.y0 + y * p.dy) * width * bpp;
      for (std::size_t x = 0; x < pw; ++x) {
        std::memcpy(target + (p.x0 + x * p.dx) * bpp, line + x * bpp, bpp);
      }
      at += row + 1;
    }
  }
  return true;
}

}  // namespace

struct Reader::Impl {
  std::span<const std::uint8_t> file;
  std::size_t first_data = 0;  // position of the first IDAT chunk
  std::size_t row_bytes = 0;
  std::size_t image_size = 0;
  bool open = false;
};

Reader::Reader() : impl_(std::make_unique<Impl>()) {}
Reader::~Reader() = default;

bool Reader::open(std::span<const std::uint8_t> file) {
  *impl_ = Impl{};
  header_ = Header{};
  if (file.size() < 8 || std::memcmp(file.data(), kSignature, 8) != 0) return false;
  Chunk c;
  if (!chunk_at(file, 8, c) || !c.is("IHDR") || c.length != 13) return false;
  const std::uint32_t width = read_be32(c.data);
  const std::uint32_t height = read_be32(c.data + 4);
  const std::uint8_t depth = c.data[8];
  const std::uint8_t colour = c.data[9];
  const bool interlaced = c.data[12] == 1;
  if (width == 0 || height == 0 || width > kMaxLength || height > kMaxLength ||
      !valid_layout(depth, colour) || c.data[10] != 0 || c.data[11] != 0 || c.data[12] > 1) {
    return false;
  }
  const std::uint64_t bits = std::uint64_t{width} * channels_of(colour) * depth;
  const std::uint64_t row_bytes = (bits + 7) / 8;
  const std::uint64_t image_size = row_bytes * height;
  if (image_size > kMemoryLimit) return false;

  bool animated = false;
  bool palette = false;
  for (std::size_t pos = c.end();;) {
    if (!chunk_at(file, pos, c)) return false;
    if (c.is("IDAT")) break;
    if (c.is("IEND") || c.is("IHDR")) return false;
    if (c.is("PLTE")) {
      if (palette || colour == 0 || colour == 4 || c.length == 0 || c.length % 3 != 0 ||
          c.length / 3 > (1u << depth)) {
        return false;
      }
      palette = true;
    } else if (critical(c)) {
      return false;
    }
    if (c.is("acTL")) animated = true;
    pos = c.end();
  }
  if (colour == 3 && !palette) return false;

  impl_->file = file;
  impl_->first_data = c.pos;
  impl_->row_bytes = static_cast<std::size_t>(row_bytes);
  impl_->image_size = static_cast<std::size_t>(image_size);
  impl_->open = true;
  header_ = Header{width, height, depth, colour, interlaced, animated};
  return true;
}

bool Reader::decode(std::span<std::uint8_t> out) {
  if (!impl_->open || out.size() != impl_->image_size) return false;
  impl_->open = false;  // one decode per open
  const std::size_t channels = channels_of(header_.color_type);
  if (header_.bit_depth != 8 || (channels != 3 && channels != 4)) return false;
  const std::span<const std::uint8_t> file = impl_->file;
  if (header_.interlaced) {
    std::size_t pos = impl_->first_data;
    if (!decode_interlaced(file, pos, header_.width, header_.height, channels, out)) return false;
    return end_follows(file, pos);
  }
  const std::size_t row = impl_->row_bytes;
  const std::size_t height = header_.height;

  z_stream z{};
  if (inflateInit(&z) != Z_OK) return false;
  std::uint8_t filter = 0;
  std::size_t y = 0;
  std::size_t in_row = 0;  // bytes of the current row written, its filter byte included
  bool ended = false;
  bool ok = true;
  std::size_t pos = impl_->first_data;
  Chunk c;
  while (ok && chunk_at(file, pos, c) && c.is("IDAT")) {
    pos = c.end();
    z.next_in = const_cast<Bytef*>(c.data);
    z.avail_in = c.length;
    while (ok && z.avail_in > 0) {
      if (ended) {
        ok = false;  // data after the end of the stream
        break;
      }
      if (y == height) {
        // Room for nothing but the stream's end: one spare byte catches surplus data.
        std::uint8_t spare = 0;
        z.next_out = &spare;
        z.avail_out = 1;
      } else if (in_row == 0) {
        z.next_out = &filter;
        z.avail_out = 1;
      } else {
        z.next_out = out.data() + y * row + (in_row - 1);
        z.avail_out = static_cast<uInt>(row - (in_row - 1));
      }
      const uInt room = z.avail_out;
      const int r = inflate(&z, Z_NO_FLUSH);
      if (r != Z_OK && r != Z_STREAM_END) {
        ok = false;
        break;
      }
      const std::size_t wrote = room - z.avail_out;
      if (y == height) {
        if (wrote != 0) ok = false;
      } else {
        in_row += wrote;
        if (in_row == row + 1) {
          std::uint8_t* line = out.data() + y * row;
          ok = unfilter(filter, line, y == 0 ? nullptr : line - row, row, channels);
          in_row = 0;
          ++y;
        }
      }
      if (r == Z_STREAM_END) ended = true;
    }
  }
  inflateEnd(&z);
  return ok && ended && y == height && end_follows(file, pos);
}

}  // namespace png
