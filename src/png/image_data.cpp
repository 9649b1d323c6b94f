#include "png/image_data.h"

#include <isa-l/crc.h>
#include <isa-l/igzip_lib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "png/png_reader.h"

namespace png::detail {
namespace {

constexpr std::size_t kSignatureSize = 8;
// The PNG limit, and the reader's chunk limit below it: a longer chunk is libspng's to judge.
constexpr std::size_t kMaxChunkLength = std::min<std::size_t>(0x7FFF'FFFF, kMemoryLimit);
constexpr std::size_t kBandBytes = 512 * 1024;   // filtered rows inflated at a time
constexpr std::size_t kStageBytes = 256 * 1024;  // IDAT data gathered for one call

std::uint32_t read_be32(const std::uint8_t* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
         std::uint32_t{p[3]};
}

// The image data chunks in file order, each checked against its CRC, and proof that the
// end chunk follows them directly.
class DataChunks {
 public:
  explicit DataChunks(std::span<const std::uint8_t> file) : file_(file) {}

  // Finds the first IDAT chunk; false when the file's chunk list does not reach one.
  bool start() {
    for (pos_ = kSignatureSize; header_fits();) {
      if (is(type(), "IDAT")) return true;
      if (is(type(), "IEND")) return false;
      pos_ += 12 + length();
    }
    return false;
  }

  // The next IDAT chunk's data (possibly empty), checked; false at the end of the run, or
  // when a chunk is malformed.
  bool next(std::span<const std::uint8_t>& data) {
    if (!header_fits() || !is(type(), "IDAT") || !crc_holds()) return false;
    data = file_.subspan(pos_ + 8, length());
    pos_ += 12 + length();
    return true;
  }

  // After the run: the end chunk comes next, whole, with its fixed CRC.
  bool at_end_chunk() const {
    static constexpr std::uint8_t kEnd[12] = {0,   0,   0,    0,    'I',  'E',
                                              'N', 'D', 0xAE, 0x42, 0x60, 0x82};
    return file_.size() - pos_ >= 12 && std::memcmp(file_.data() + pos_, kEnd, 12) == 0;
  }

 private:
  // The length and type fit, and so do the data and the CRC they announce.
  bool header_fits() const {
    if (file_.size() - pos_ < 8) return false;
    const std::uint32_t len = read_be32(file_.data() + pos_);
    return len <= kMaxChunkLength && file_.size() - pos_ - 8 >= std::size_t{len} + 4;
  }
  std::size_t length() const { return read_be32(file_.data() + pos_); }
  const std::uint8_t* type() const { return file_.data() + pos_ + 4; }
  static bool is(const std::uint8_t* t, const char (&name)[5]) {
    return std::memcmp(t, name, 4) == 0;
  }
  bool crc_holds() const {
    const std::uint8_t* t = type();
    return crc32_gzip_refl(0, t, 4 + length()) == read_be32(t + 4 + length());
  }

  std::span<const std::uint8_t> file_;
  std::size_t pos_ = kSignatureSize;
};

// A zlib header that zlib itself accepts for PNG data: deflate, a window of at most
// 32 KiB, a valid check, no preset dictionary.
bool zlib_header_ok(std::span<const std::uint8_t> data) {
  if (data.size() < 2) return false;
  const unsigned cmf = data[0], flg = data[1];
  return (cmf & 0x0F) == 8 && (cmf >> 4) <= 7 && (cmf * 256 + flg) % 31 == 0 && (flg & 0x20) == 0;
}

std::uint8_t paeth(std::uint8_t a, std::uint8_t b, std::uint8_t c) {
  const int p = a + b - c;
  const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return a;
  return pb <= pc ? b : c;
}

// Reverses one row's filter: `in` is the filter type byte and the row's bytes, `prev` the
// previous row already unfiltered (all zero for the first row). False for a bad type.
bool unfilter_row(const std::uint8_t* in, const std::uint8_t* prev, std::uint8_t* out,
                  std::size_t n, std::size_t bpp) {
  const std::uint8_t* f = in + 1;
  switch (in[0]) {
    case 0:
      std::memcpy(out, f, n);
      return true;
    case 1:
      for (std::size_t i = 0; i < n; ++i) {
        out[i] = static_cast<std::uint8_t>(f[i] + (i >= bpp ? out[i - bpp] : 0));
      }
      return true;
    case 2:
      for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<std::uint8_t>(f[i] + prev[i]);
      return true;
    case 3:
      for (std::size_t i = 0; i < n; ++i) {
        const unsigned left = i >= bpp ? out[i - bpp] : 0;
        out[i] = static_cast<std::uint8_t>(f[i] + ((left + prev[i]) >> 1));
      }
      return true;
    case 4:
      for (std::size_t i = 0; i < n; ++i) {
        const std::uint8_t left = i >= bpp ? out[i - bpp] : 0;
        const std::uint8_t corner = i >= bpp ? prev[i - bpp] : 0;
        out[i] = static_cast<std::uint8_t>(f[i] + paeth(left, prev[i], corner));
      }
      return true;
    default:
      return false;
  }
}

// The stream's input: IDAT chunks in order. Small chunks are gathered into one staging
// buffer first, because each inflate call also saves the last 32 KiB of output as history,
// which would cost more than the copy when chunks are a few KiB each.
struct Input {
  DataChunks chunks;
  std::vector<std::uint8_t> staged;

  // Hands the next piece to `zs`; false at the end of the run.
  bool refill(inflate_state& zs) {
    staged.clear();
    std::span<const std::uint8_t> data;
    while (staged.size() < kStageBytes && chunks.next(data)) {
      if (staged.empty() && data.size() >= kStageBytes) break;
      staged.insert(staged.end(), data.begin(), data.end());
      data = {};
    }
    if (!staged.empty()) data = staged;
    if (data.empty()) return false;
    zs.next_in = const_cast<std::uint8_t*>(data.data());  // ISA-L does not write its input
    zs.avail_in = static_cast<std::uint32_t>(data.size());
    return true;
  }
};

// One step of inflation: more input when it ran out, else one call that must make
// progress. False at the end of the run or on any error; `corrupt` tells a wrong Adler-32.
bool step(inflate_state& zs, Input& input, bool& corrupt) {
  if (zs.avail_in == 0) return input.refill(zs);
  const std::uint32_t in = zs.avail_in, out = zs.avail_out;
  const int state = zs.block_state;
  const int result = isal_inflate(&zs);
  corrupt = result == ISAL_INCORRECT_CHECKSUM;
  if (result != ISAL_DECOMP_OK) return false;
  return zs.avail_in != in || zs.avail_out != out || zs.block_state != state;
}

// Inflates into next_out/avail_out until it is full.
bool fill(inflate_state& zs, Input& input, bool& corrupt) {
  while (zs.avail_out > 0) {
    if (zs.block_state == ISAL_BLOCK_FINISH) return false;  // the stream ended early
    if (!step(zs, input, corrupt)) return false;
  }
  return true;
}

}  // namespace

ImageData decode_image_data(std::span<const std::uint8_t> file, std::uint32_t width,
                            std::uint32_t height, std::size_t channels,
                            std::span<std::uint8_t> out) {
  constexpr ImageData unsettled = ImageData::unsettled;
  const std::size_t row = std::size_t{width} * channels;
  if (width == 0 || height == 0 || out.size() != row * height) return unsettled;
  Input input{DataChunks(file), {}};
  if (!input.chunks.start()) return unsettled;
  auto zs = std::make_unique<inflate_state>();
  isal_inflate_init(zs.get());
  zs->crc_flag = ISAL_ZLIB;
  if (!input.refill(*zs) || !zlib_header_ok(std::span(zs->next_in, zs->avail_in))) {
    return unsettled;
  }
  bool corrupt = false;

  const std::size_t band_rows = std::max<std::size_t>(1, kBandBytes / (row + 1));
  std::vector<std::uint8_t> band(std::min<std::size_t>(band_rows, height) * (row + 1));
  std::vector<std::uint8_t> zero_row(row, 0);
  for (std::size_t y = 0; y < height;) {
    const std::size_t rows = std::min<std::size_t>(band_rows, height - y);
    zs->next_out = band.data();
    zs->avail_out = static_cast<std::uint32_t>(rows * (row + 1));
    if (!fill(*zs, input, corrupt)) return corrupt ? ImageData::corrupt : unsettled;
    for (std::size_t r = 0; r < rows; ++r, ++y) {
      const std::uint8_t* prev = y == 0 ? zero_row.data() : out.data() + (y - 1) * row;
      if (!unfilter_row(band.data() + r * (row + 1), prev, out.data() + y * row, row, channels)) {
        return unsettled;
      }
    }
  }

  // The stream must end here (its Adler-32 checked) without one more byte, and exactly at
  // the end of the IDAT run, which the end chunk follows.
  std::uint8_t extra = 0;
  zs->next_out = &extra;
  zs->avail_out = 1;
  while (zs->block_state != ISAL_BLOCK_FINISH) {
    if (!step(*zs, input, corrupt)) return corrupt ? ImageData::corrupt : unsettled;
    if (zs->avail_out == 0) return unsettled;  // more data than the image holds
  }
  if (zs->avail_in != 0 || input.refill(*zs) || !input.chunks.at_end_chunk()) return unsettled;
  return ImageData::decoded;
}

}  // namespace png::detail
