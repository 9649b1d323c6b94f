// zlib streams on top of zlib. Inflation grows its output geometrically up to the cap, so a
// small stream never makes the caller allocate the whole cap, and input is fed in pieces
// because zlib counts bytes in 32-bit integers.
#include "inflate/zlib_stream.h"

#include <zlib.h>

#include <algorithm>
#include <limits>

namespace zlib_stream {
namespace {

constexpr std::size_t kMaxPiece = std::numeric_limits<uInt>::max();
constexpr std::size_t kFirstChunk = 16 * 1024;

// Hands zlib the next piece of `data` once it has used up the previous one.
void feed(z_stream& zs, std::span<const std::uint8_t> data, std::size_t& pos) {
  if (zs.avail_in != 0 || pos == data.size()) return;
  const std::size_t piece = std::min(data.size() - pos, kMaxPiece);
  zs.next_in = const_cast<Bytef*>(data.data() + pos);  // zlib does not write its input
  zs.avail_in = static_cast<uInt>(piece);
  pos += piece;
}

}  // namespace

bool inflate_capped(std::span<const std::uint8_t> stream, std::size_t cap,
                    std::vector<std::uint8_t>& out) {
  out.clear();
  if (cap == 0) return true;

  z_stream zs{};
  if (inflateInit(&zs) != Z_OK) return false;
  std::size_t in_pos = 0;
  std::size_t produced = 0;
  bool ok = false;
  for (;;) {
    if (produced == cap) {  // enough: the rest of the stream is never inflated
      ok = true;
      break;
    }
    feed(zs, stream, in_pos);
    if (produced == out.size()) {
      const std::size_t grow = std::max(out.size(), std::max(kFirstChunk, stream.size() * 4));
      out.resize(cap - produced < grow ? cap : produced + grow);
    }
    zs.next_out = out.data() + produced;
    zs.avail_out = static_cast<uInt>(std::min(out.size() - produced, kMaxPiece));
    const uInt room = zs.avail_out;
    const int ret = inflate(&zs, Z_NO_FLUSH);
    produced += room - zs.avail_out;
    if (ret == Z_STREAM_END) {
      ok = true;
      break;
    }
    // Z_BUF_ERROR here means no progress was possible: the input ran out before the end.
    if (ret != Z_OK) break;
  }
  inflateEnd(&zs);
  out.resize(produced);
  return ok;
}

std::vector<std::uint8_t> deflate(std::span<const std::uint8_t> bytes, int level) {
  z_stream zs{};
  if (deflateInit(&zs, level) != Z_OK) return {};
  std::vector<std::uint8_t> out(deflateBound(&zs, static_cast<uLong>(bytes.size())));
  std::size_t in_pos = 0;
  std::size_t produced = 0;
  int ret = Z_OK;
  while (ret == Z_OK) {
    feed(zs, bytes, in_pos);
    if (produced == out.size()) out.resize(out.size() * 2);
    zs.next_out = out.data() + produced;
    zs.avail_out = static_cast<uInt>(std::min(out.size() - produced, kMaxPiece));
    const uInt room = zs.avail_out;
    ret = ::deflate(&zs, in_pos == bytes.size() ? Z_FINISH : Z_NO_FLUSH);
    produced += room - zs.avail_out;
  }
  deflateEnd(&zs);
  if (ret != Z_STREAM_END) return {};
  out.resize(produced);
  return out;
}

}  // namespace zlib_stream
