/*
 * Encodes generated pictures with png::StripEncoder and reads the files back in two independent
 * ways, through png::Reader and through a chunk walk written out here on top of plain zlib. Both
 * decoders return an empty buffer on failure, so comparing their result with a non-empty picture
 * also reports a file that could not be read. Further tests compare an encoder that has seen
 * earlier pictures with a new one, byte for byte, and pass arguments that contradict each other.
 */
#include "png/strip_encoder.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "png/png_reader.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Big-endian, as PNG stores its integers: 00 00 01 2c gives 300. The high bytes are widened before
// the shift, since a plain byte promotes to int and one of 0x80 or more would reach the sign bit.
std::uint32_t be32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

// A screen-like picture: flat bands, a noisy block and a gradient, varied by `seed`.
Bytes picture(std::uint32_t w, std::uint32_t h, std::size_t bpp, std::uint32_t seed) {
  Bytes px(std::size_t{w} * h * bpp);
  std::uint32_t state = seed * 2654435761u + 1;
  for (std::uint32_t y = 0; y < h; ++y) {
    for (std::uint32_t x = 0; x < w; ++x) {
      std::uint8_t* p = px.data() + (std::size_t{y} * w + x) * bpp;
      for (std::size_t c = 0; c < bpp; ++c) {
        // The cast wraps modulo 256: row 49 is in band 7, whose 280 becomes 24 before the channel
        // and seed are added.
        std::uint8_t v = static_cast<std::uint8_t>((y / 7) * 40 + c * 9 + seed);
        // Noise fills 20x20 squares repeating every 97 columns and 53 rows, and takes precedence
        // over the gradient in the right half.
        if (x % 97 < 20 && y % 53 < 20) {
          state = state * 1664525u + 1013904223u;
          v = static_cast<std::uint8_t>(state >> 24);
        } else if (x > w / 2) {
          v = static_cast<std::uint8_t>(x + y + c);
        }
        p[c] = v;
      }
    }
  }
  return px;
}

// Decodes with libspng through our reader (every chunk CRC and the Adler-32 checked).
Bytes decode_spng(const Bytes& file, png::Header* header = nullptr) {
  png::Reader reader;
  if (!reader.open(file)) return {};
  // Filled in before the pixels are decoded, so the caller has the header even when decoding
  // fails.
  if (header) *header = reader.header();
  const std::size_t bpp = reader.header().color_type == 6 ? 4 : 3;
  Bytes out(std::size_t{reader.header().width} * reader.header().height * bpp);
  if (!reader.decode(out)) return {};
  return out;
}

// Walks the chunks (checking each CRC), inflates the IDAT data with zlib in one go and
// undoes the filters: the stream must be one standard zlib stream with the right Adler-32.
Bytes decode_zlib(const Bytes& file, std::vector<std::string>* types) {
  Bytes idat;
  std::uint32_t w = 0, h = 0, bpp = 0;
  // Starts after the 8-byte signature; the 12 bytes are the length, type and CRC around the data.
  for (std::size_t pos = 8; pos + 12 <= file.size();) {
    const std::uint32_t length = be32(&file[pos]);
    const std::string type(reinterpret_cast<const char*>(&file[pos + 4]), 4);
    if (pos + 12 + length > file.size()) return {};
    const std::uint8_t* data = &file[pos + 8];
    // The CRC covers type and data but not the length, so the first result is carried into the
    // second call.
    const uLong crc = crc32(crc32(0, &file[pos + 4], 4), data, length);
    if (crc != be32(data + length)) return {};
    types->push_back(type);
    if (type == "IHDR") {
      w = be32(data);
      h = be32(data + 4);
      bpp = data[9] == 6 ? 4 : 3;
    }
    // Chunk borders mean nothing to zlib; the pieces form one stream only when joined in file
    // order.
    if (type == "IDAT") idat.insert(idat.end(), data, data + length);
    pos += 12 + length;
  }
  const std::size_t row = std::size_t{w} * bpp;
  // Each row has its filter byte in front: 3x2 RGB gives 2 * (9 + 1) = 20 bytes.
  Bytes filtered(h * (row + 1));
  uLongf size = filtered.size();
  if (uncompress(filtered.data(), &size, idat.data(), idat.size()) != Z_OK) return {};
  // uncompress also succeeds on a stream that ends early, and only the size it hands back shows
  // that.
  if (size != filtered.size()) return {};
  Bytes px(h * row);
  for (std::size_t y = 0; y < h; ++y) {
    const std::uint8_t* f = &filtered[y * (row + 1)];
    std::uint8_t* o = &px[y * row];
    for (std::size_t i = 0; i < row; ++i) {
      // Neighbours are bytes already rebuilt, not filtered ones, so rows must go top down and
      // bytes left to right. Outside the picture they count as 0.
      const std::uint8_t left = i >= bpp ? o[i - bpp] : 0;
      const std::uint8_t up = y > 0 ? px[(y - 1) * row + i] : 0;
      switch (f[0]) {
        case 0:
          o[i] = f[1 + i];
          break;
        case 1:
          // Addition is modulo 256: 250 with a left neighbour of 10 gives 4.
          o[i] = static_cast<std::uint8_t>(f[1 + i] + left);
          break;
        case 2:
          o[i] = static_cast<std::uint8_t>(f[1 + i] + up);
          break;
        default:
          return {};  // we only write None, Sub and Up
      }
    }
  }
  return px;
}

TEST(StripEncoder, FilesAreStandardPngsThatLibspngAndZlibReadBackExactly) {
  struct Case {
    std::uint32_t w, h;
    png::Channels channels;
  };
  const Case cases[] = {
      {1, 1, png::Channels::rgba},      {3, 2, png::Channels::rgb},
      {1, 5000, png::Channels::rgba},    // one strip of narrow rows
      {1000, 300, png::Channels::rgba},  // several strips, the last one short
      {333, 777, png::Channels::rgb},   {1920, 1080, png::Channels::rgba},
  };
  for (const Case& c : cases) {
    // The enumerator's value doubles as the number of bytes per pixel.
    const std::size_t bpp = static_cast<std::size_t>(c.channels);
    const Bytes px = picture(c.w, c.h, bpp, c.w);
    png::StripEncoder encoder;
    Bytes file;
    ASSERT_TRUE(encoder.encode(px, c.w, c.h, c.channels, file)) << c.w << "x" << c.h;

    png::Header header;
    EXPECT_EQ(decode_spng(file, &header), px) << c.w << "x" << c.h;
    EXPECT_EQ(header.width, c.w);
    EXPECT_EQ(header.height, c.h);
    EXPECT_EQ(header.bit_depth, 8);
    EXPECT_EQ(header.color_type, c.channels == png::Channels::rgb ? 2 : 6);
    EXPECT_FALSE(header.interlaced);

    std::vector<std::string> types;
    EXPECT_EQ(decode_zlib(file, &types), px) << c.w << "x" << c.h;
    // Rounds up so that a short last strip counts: at 128 rows a strip, 300 rows would make 3.
    const std::size_t strips = (c.h + png::StripEncoder::strip_rows(c.w * bpp) - 1) /
                               png::StripEncoder::strip_rows(c.w * bpp);
    std::vector<std::string> expected = {"IHDR"};
    expected.insert(expected.end(), strips + 2, "IDAT");  // zlib header, strips, Adler-32
    expected.push_back("IEND");
    EXPECT_EQ(types, expected) << c.w << "x" << c.h;
  }
}

TEST(StripEncoder, IncompressiblePicturesStillFit) {
  Bytes px(640 * 480 * 4);
  std::uint32_t state = 7;
  // Bytes like these give deflate almost nothing to match, so the output is about as large as the
  // input plus framing.
  for (auto& b : px) b = static_cast<std::uint8_t>((state = state * 1664525u + 1013904223u) >> 24);
  png::StripEncoder encoder;
  Bytes file;
  ASSERT_TRUE(encoder.encode(px, 640, 480, png::Channels::rgba, file));
  EXPECT_EQ(decode_spng(file), px);
}

TEST(StripEncoder, ReusesTheStripsOfUnchangedRowsAndWritesWhatAFreshEncoderWrites) {
  constexpr std::uint32_t w = 960, h = 300;
  const std::size_t row = w * 4;
  const std::uint32_t rows = png::StripEncoder::strip_rows(row);
  const std::size_t strips = (h + rows - 1) / rows;
  // With three strips or more, row 2 * rows - 1 exists and another strip follows it.
  ASSERT_GE(strips, 3u);
  png::StripEncoder encoder;
  const auto fresh = [](const Bytes& px, std::uint32_t pw, std::uint32_t ph, png::Channels ch) {
    png::StripEncoder once(false);
    Bytes file;
    // EXPECT rather than ASSERT, because ASSERT returns without a value and this lambda returns
    // the file.
    EXPECT_TRUE(once.encode(px, pw, ph, ch, file));
    return file;
  };

  Bytes px = picture(w, h, 4, 1);
  Bytes first;
  ASSERT_TRUE(encoder.encode(px, w, h, png::Channels::rgba, first));
  EXPECT_EQ(encoder.last_counts().encoded, strips);
  EXPECT_EQ(encoder.last_counts().reused, 0u);

  Bytes again;
  ASSERT_TRUE(encoder.encode(px, w, h, png::Channels::rgba, again));
  EXPECT_EQ(encoder.last_counts().reused, strips);
  EXPECT_EQ(again, first);

  // One pixel in the last row of the second strip: only that strip is encoded again, and
  // the next strip (whose rows are filtered on their own) is reused.
  px[(2 * rows - 1) * row + 17] ^= 0x5a;
  Bytes changed;
  ASSERT_TRUE(encoder.encode(px, w, h, png::Channels::rgba, changed));
  EXPECT_EQ(encoder.last_counts().encoded, 1u);
  EXPECT_EQ(encoder.last_counts().reused, strips - 1);
  // The Adler-32 covers the whole picture, so it must change although all strips but one are
  // reused.
  EXPECT_EQ(changed, fresh(px, w, h, png::Channels::rgba));
  EXPECT_EQ(decode_spng(changed), px);

  // The first and the last strip at once.
  px[3] ^= 1;
  px[px.size() - 1] ^= 1;
  ASSERT_TRUE(encoder.encode(px, w, h, png::Channels::rgba, changed));
  // Counted against the previous call, which already had the changed pixel in the second strip.
  EXPECT_EQ(encoder.last_counts().encoded, 2u);
  EXPECT_EQ(changed, fresh(px, w, h, png::Channels::rgba));

  // Another format or size of the same byte count starts afresh.
  ASSERT_TRUE(encoder.encode(px, w * 4 / 3, h, png::Channels::rgb, changed));
  // 1280x300 RGB matches 960x300 RGBA in row length (3840 bytes) as well as in total, so the bytes
  // alone cannot tell the two apart.
  EXPECT_EQ(encoder.last_counts().reused, 0u);
  EXPECT_EQ(decode_spng(changed), px);
  ASSERT_TRUE(encoder.encode(px, w / 2, h * 2, png::Channels::rgba, changed));
  EXPECT_EQ(encoder.last_counts().reused, 0u);
  EXPECT_EQ(changed, fresh(px, w / 2, h * 2, png::Channels::rgba));
}

TEST(StripEncoder, RefusesInconsistentArguments) {
  const Bytes px(4 * 3 * 3);
  png::StripEncoder encoder;
  // Filled beforehand so that the check below sees a refusal empty it.
  Bytes out = {1, 2, 3};
  // 4x4 RGB needs 48 bytes and px has 36, which fits only 4x3 RGB.
  EXPECT_FALSE(encoder.encode(px, 4, 4, png::Channels::rgb, out));
  EXPECT_TRUE(out.empty());
  EXPECT_FALSE(encoder.encode(px, 4, 3, png::Channels::rgba, out));
  EXPECT_FALSE(encoder.encode({}, 0, 0, png::Channels::rgb, out));
  EXPECT_FALSE(encoder.encode(px, 4, 3, static_cast<png::Channels>(2), out));
  // PNG limits a dimension to 2^31 - 1, and this width is one more.
  EXPECT_FALSE(encoder.encode(px, 0x8000'0000u, 1, png::Channels::rgb, out));
  // The same encoder must still work after the five refusals.
  EXPECT_TRUE(encoder.encode(px, 4, 3, png::Channels::rgb, out));
  EXPECT_EQ(decode_spng(out), px);
}

}  // namespace
