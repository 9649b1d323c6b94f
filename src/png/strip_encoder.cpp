// Strip-wise PNG encoder on ISA-L's deflate, chosen by benchmark on screen pictures (see
// bench/png_bench.cpp): about five times the speed of zlib level 1, with smaller files.
// libdeflate is no faster than zlib level 1 on these rows, and it cannot end a part on a
// byte boundary without ending the stream, which the strips need.
#include "png/strip_encoder.h"

#include <isa-l/crc.h>
#include <isa-l/igzip_lib.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <limits>
#include <new>
#include <optional>

#include "digest/digest.h"
#include "digest/worker_pool.h"

namespace png {
namespace {

constexpr std::size_t kStripBytes = 256 * 1024;
constexpr std::size_t kHashJobs = 4;  // fingerprinting is cheap: a few threads suffice
constexpr std::uint32_t kMaxDimension = 0x7fff'ffff;  // PNG's limit for width and height
constexpr std::size_t kMaxChunkData = 0x7fff'ffff;
constexpr int kLevel = 2;  // as fast as level 1 here and a little smaller; 3 is 6x slower
constexpr std::uint32_t kLevelBufferBytes = ISAL_DEF_LVL2_DEFAULT;
constexpr std::array<std::uint8_t, 8> kSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

void put32(std::uint8_t* at, std::uint32_t value) {
  at[0] = static_cast<std::uint8_t>(value >> 24);
  at[1] = static_cast<std::uint8_t>(value >> 16);
  at[2] = static_cast<std::uint8_t>(value >> 8);
  at[3] = static_cast<std::uint8_t>(value);
}

// Completes a chunk laid out as length, type, `data_size` bytes of data, CRC.
void seal_chunk(std::uint8_t* chunk, const char (&type)[5], std::size_t data_size) {
  put32(chunk, static_cast<std::uint32_t>(data_size));
  std::memcpy(chunk + 4, type, 4);
  const std::uint32_t crc = crc32_gzip_refl(0, chunk + 4, 4 + data_size);
  put32(chunk + 8 + data_size, crc);
}

void append_chunk(std::vector<std::uint8_t>& out, const char (&type)[5],
                  std::span<const std::uint8_t> data) {
  const std::size_t at = out.size();
  out.resize(at + 12 + data.size());
  std::copy(data.begin(), data.end(), out.begin() + static_cast<std::ptrdiff_t>(at + 8));
  seal_chunk(out.data() + at, type, data.size());
}

// Filter bytes and filtered rows of one strip: Sub for its first row, Up for the others.
void filter_strip(const std::uint8_t* rows, std::size_t row_bytes, std::uint32_t count,
                  std::size_t bpp, std::uint8_t* out) {
  out[0] = 1;  // Sub
  std::memcpy(out + 1, rows, std::min(bpp, row_bytes));
  for (std::size_t i = bpp; i < row_bytes; ++i) {
    out[1 + i] = static_cast<std::uint8_t>(rows[i] - rows[i - bpp]);
  }
  for (std::uint32_t y = 1; y < count; ++y) {
    const std::uint8_t* row = rows + y * row_bytes;
    const std::uint8_t* above = row - row_bytes;
    std::uint8_t* o = out + y * (row_bytes + 1);
    o[0] = 2;  // Up
    for (std::size_t i = 0; i < row_bytes; ++i) {
      o[1 + i] = static_cast<std::uint8_t>(row[i] - above[i]);
    }
  }
}

// Raw deflate of `data` with a fresh history into `chunk` after `offset` bytes; ends on a
// byte boundary (a full flush), or with the final block when `last`. Returns the
// compressed size, or nothing when the compressor fails.
std::optional<std::size_t> deflate_into(std::span<const std::uint8_t> data, bool last,
                                        std::vector<std::uint8_t>& chunk, std::size_t offset,
                                        std::size_t trailer) {
  thread_local std::vector<std::uint8_t> level_buffer(kLevelBufferBytes);
  isal_zstream stream;
  isal_deflate_init(&stream);
  stream.level = kLevel;
  stream.level_buf = level_buffer.data();
  stream.level_buf_size = kLevelBufferBytes;
  stream.gzip_flag = IGZIP_DEFLATE;
  stream.flush = last ? NO_FLUSH : FULL_FLUSH;
  stream.end_of_stream = last ? 1 : 0;
  stream.next_in = const_cast<std::uint8_t*>(data.data());  // ISA-L only reads it
  stream.avail_in = static_cast<std::uint32_t>(data.size());

  // Screen rows shrink far below half; anything larger grows the buffer as it goes.
  std::size_t capacity = data.size() / 2 + 1024;
  chunk.resize(offset + capacity + trailer);
  stream.next_out = chunk.data() + offset;
  stream.avail_out = static_cast<std::uint32_t>(capacity);
  for (;;) {
    const std::uint32_t in_before = stream.avail_in;
    const std::uint32_t out_before = stream.total_out;
    if (isal_deflate(&stream) != COMP_OK) return std::nullopt;
    // A finished flush leaves the compressor waiting for the next block's header.
    const isal_zstate_state done = last ? ZSTATE_END : ZSTATE_NEW_HDR;
    if (stream.avail_in == 0 && stream.internal_state.state == done) break;
    if (stream.avail_out > 0) {
      if (stream.avail_in == in_before && stream.total_out == out_before) return std::nullopt;
      continue;
    }
    if (capacity > kMaxChunkData) return std::nullopt;  // no chunk could hold it
    const std::size_t written = capacity;
    capacity *= 2;
    chunk.resize(offset + capacity + trailer);
    stream.next_out = chunk.data() + offset + written;
    stream.avail_out = static_cast<std::uint32_t>(capacity - written);
  }
  return std::size_t{stream.total_out};
}

}  // namespace

struct StripEncoder::Strip {
  bool valid = false;
  digest::Digest fingerprint{};     // BLAKE3 of the strip's pixel rows
  std::vector<std::uint8_t> chunk;  // the whole IDAT chunk: length, type, data, CRC
  std::uint32_t adler = 1;          // Adler-32 of the filtered rows
  std::size_t filtered_bytes = 0;
  bool reused = false;
};

StripEncoder::StripEncoder(bool keep) : keep_(keep) {}
StripEncoder::~StripEncoder() = default;

std::uint32_t StripEncoder::strip_rows(std::size_t row_bytes) {
  return static_cast<std::uint32_t>(std::max<std::size_t>(1, kStripBytes / row_bytes));
}

StripEncoder::Counts StripEncoder::last_counts() const {
  std::lock_guard lock(mutex_);
  return counts_;
}

bool StripEncoder::encode(std::span<const std::uint8_t> pixels, std::uint32_t width,
                          std::uint32_t height, Channels channels, std::vector<std::uint8_t>& out) {
  std::lock_guard lock(mutex_);
  out.clear();
  if (width == 0 || height == 0 || width > kMaxDimension || height > kMaxDimension) return false;
  if (channels != Channels::rgb && channels != Channels::rgba) return false;
  const std::size_t bpp = static_cast<std::size_t>(channels);
  const std::size_t row_bytes = std::size_t{width} * bpp;
  if (row_bytes > std::numeric_limits<std::size_t>::max() / height) return false;
  if (pixels.size() != row_bytes * height) return false;
  // A strip holds at least one filtered row and must fit a chunk even when incompressible.
  if (row_bytes > kMaxChunkData / 2) return false;

  if (width != width_ || height != height_ || channels != channels_ || !keep_) {
    strips_.clear();
    width_ = width;
    height_ = height;
    channels_ = channels;
  }
  try {
    if (!encode_strips(pixels, row_bytes, height, bpp)) {
      strips_.clear();
      return false;
    }
    std::size_t total = kSignature.size() + (12 + 13) + (12 + 2) + (12 + 4) + 12;
    for (const Strip& strip : strips_) total += strip.chunk.size();
    out.reserve(total);
    out.assign(kSignature.begin(), kSignature.end());

    std::array<std::uint8_t, 13> header{};
    put32(header.data(), width);
    put32(header.data() + 4, height);
    header[8] = 8;                                  // bits a channel
    header[9] = channels == Channels::rgb ? 2 : 6;  // colour type
    append_chunk(out, "IHDR", header);              // compression, filter, interlace: 0

    const std::array<std::uint8_t, 2> zlib_header = {0x78, 0x01};  // deflate, 32 KiB, fastest
    append_chunk(out, "IDAT", zlib_header);
    std::uint32_t adler = 1;
    for (const Strip& strip : strips_) {
      out.insert(out.end(), strip.chunk.begin(), strip.chunk.end());
      adler = static_cast<std::uint32_t>(
          adler32_combine(adler, strip.adler, static_cast<z_off_t>(strip.filtered_bytes)));
    }
    std::array<std::uint8_t, 4> trailer{};
    put32(trailer.data(), adler);
    append_chunk(out, "IDAT", trailer);
    append_chunk(out, "IEND", {});
  } catch (const std::bad_alloc&) {
    strips_.clear();
    out.clear();
    return false;
  }
  if (!keep_) strips_.clear();
  return true;
}

bool StripEncoder::encode_strips(std::span<const std::uint8_t> pixels, std::size_t row_bytes,
                                 std::uint32_t height, std::size_t bpp) {
  const std::uint32_t rows = strip_rows(row_bytes);
  const std::size_t count = (std::size_t{height} + rows - 1) / rows;
  strips_.resize(count);
  const auto rows_of = [&](std::size_t i) {
    const std::size_t first = i * rows;
    const std::size_t n = std::min<std::size_t>(rows, height - first);
    return pixels.subspan(first * row_bytes, n * row_bytes);
  };

  // Which strips changed: fingerprints on a few threads (hashing is cheap next to the
  // wake-ups of many).
  std::vector<digest::Digest> fingerprints(keep_ ? count : 0);
  if (keep_) {
    const std::size_t groups = std::min(count, kHashJobs);
    auto hash = [&](std::size_t g) {
      for (std::size_t i = g; i < count; i += groups) {
        fingerprints[i] = digest::blake3_single_thread(rows_of(i));
      }
    };
    if (groups == 1) {
      hash(0);
    } else {
      digest::detail::run_jobs(groups, hash);
    }
  }
  std::vector<std::size_t> todo;
  todo.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    Strip& strip = strips_[i];
    strip.reused = keep_ && strip.valid && strip.fingerprint == fingerprints[i];
    if (!strip.reused) todo.push_back(i);
  }

  std::atomic<bool> failed{false};
  auto job = [&](std::size_t k) {
    const std::size_t i = todo[k];
    Strip& strip = strips_[i];
    strip.valid = false;
    const std::span<const std::uint8_t> own = rows_of(i);
    const std::uint32_t n = static_cast<std::uint32_t>(own.size() / row_bytes);
    try {
      thread_local std::vector<std::uint8_t> filtered;
      strip.filtered_bytes = n * (row_bytes + 1);
      filtered.resize(strip.filtered_bytes);
      filter_strip(own.data(), row_bytes, n, bpp, filtered.data());
      strip.adler = isal_adler32(1, filtered.data(), filtered.size());
      const std::optional<std::size_t> size =
          deflate_into(filtered, i + 1 == count, strip.chunk, 8, 4);
      if (!size || *size > kMaxChunkData) {
        failed = true;
        return;
      }
      strip.chunk.resize(8 + *size + 4);
      seal_chunk(strip.chunk.data(), "IDAT", *size);
    } catch (const std::bad_alloc&) {
      failed = true;
      return;
    }
    if (keep_) strip.fingerprint = fingerprints[i];
    strip.valid = true;
  };
  if (todo.size() == 1) {
    job(0);
  } else if (todo.size() > 1) {
    digest::detail::run_jobs(todo.size(), job);
  }
  if (failed) return false;
  counts_ = {count - todo.size(), todo.size()};
  return true;
}

}  // namespace png
