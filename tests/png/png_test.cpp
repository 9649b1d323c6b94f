/*
 * Checks png::encode and png::Reader against each other, against libspng, and on files assembled
 * chunk by chunk with zlib. Most tests build a file, damage or extend it at an offset found by
 * walking its chunks, and pass it to decode_all, which opens it, sizes the buffer from the header
 * and decodes. decode_all and spng_decode both return an empty vector on refusal, so one equality
 * compares verdict and pixels together. Test data comes from fixed formulas and seeds, so a
 * failure repeats exactly.
 */
#include "png/png_reader.h"
#include "png/png_writer.h"

#include <gtest/gtest.h>
#include <spng.h>
#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Repeatable sample bytes. i * 31 alone would repeat every 256 bytes, and the i / 7 term shifts
// it: index 9 gives 279 + 1 = 280, stored as 24.
Bytes pattern(std::size_t n) {
  Bytes v(n);
  for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<std::uint8_t>(i * 31 + i / 7);
  return v;
}

// Encodes with libspng directly, for formats our writer does not produce.
Bytes spng_file(std::uint32_t w, std::uint32_t h, std::uint8_t color_type, std::uint8_t depth,
                const Bytes& samples) {
  spng_ctx* ctx = spng_ctx_new(SPNG_CTX_ENCODER);
  spng_ihdr ihdr{};
  ihdr.width = w;
  ihdr.height = h;
  ihdr.bit_depth = depth;
  ihdr.color_type = color_type;
  spng_set_ihdr(ctx, &ihdr);
  // An indexed image needs a palette before it can be encoded. With 256 entries each possible
  // sample byte is a valid index; the colours stay zero, since the test compares indices and not
  // colours.
  if (color_type == SPNG_COLOR_TYPE_INDEXED) {
    spng_plte plte{};
    plte.n_entries = 256;
    spng_set_plte(ctx, &plte);
  }
  spng_set_option(ctx, SPNG_ENCODE_TO_BUFFER, 1);
  Bytes file;
  // SPNG_FMT_PNG means the samples are already in the layout the header declares, and FINALIZE
  // adds the end chunk. If encoding fails, the file stays empty, which the caller asserts against.
  if (spng_encode_image(ctx, samples.data(), samples.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE) ==
      0) {
    std::size_t len = 0;
    int err = 0;
    void* buf = spng_get_png_buffer(ctx, &len, &err);
    const auto* p = static_cast<const std::uint8_t*>(buf);
    file.assign(p, p + len);
    std::free(buf);  // libspng hands out malloc'd memory
  }
  spng_ctx_free(ctx);
  return file;
}

// PNG stores its integers most significant byte first: the shifts are 24, 16, 8 and 0, so
// 0x01020304 becomes 01 02 03 04.
void put_be32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}

// Lays out length, type, data and CRC, which is 12 bytes more than the data. The length counts the
// data alone, while the CRC covers type and data but not the length: two data bytes make a 14-byte
// chunk with its CRC at offset 10.
Bytes chunk(const char* type, const Bytes& data) {
  Bytes c(12 + data.size());
  put_be32(c.data(), static_cast<std::uint32_t>(data.size()));
  std::memcpy(c.data() + 4, type, 4);
  // An empty vector may return a null data(), which memcpy must not be given even for zero bytes;
  // empty IEND and IDAT chunks come through here.
  if (!data.empty()) std::memcpy(c.data() + 8, data.data(), data.size());
  const auto crc = crc32(0, c.data() + 4, static_cast<uInt>(4 + data.size()));
  put_be32(c.data() + 8 + data.size(), static_cast<std::uint32_t>(crc));
  return c;
}

// Each high byte is widened before the shift, so a first byte of 0x80 or more does not reach the
// sign bit of an int. The caller must make sure that four bytes exist at pos.
std::size_t read_be32(const Bytes& b, std::size_t pos) {
  return (std::size_t{b[pos]} << 24) | (std::size_t{b[pos + 1]} << 16) |
         (std::size_t{b[pos + 2]} << 8) | b[pos + 3];
}

// Offset of the first chunk of `type` in a PNG file.
std::size_t find_chunk(const Bytes& file, const char* type) {
  // The walk starts after the 8-byte signature and steps over whole chunks, so type letters
  // occurring inside chunk data are not matched. IHDR is at 8 and, with 13 data bytes, the next
  // chunk is at 8 + 12 + 13 = 33. Callers use the result unchecked, so they must ask for a chunk
  // that is present.
  std::size_t pos = 8;
  while (pos + 8 <= file.size()) {
    if (std::memcmp(file.data() + pos + 4, type, 4) == 0) return pos;
    pos += 12 + read_be32(file, pos);
  }
  return std::string::npos;
}

// Signature, IHDR and an IDAT that holds only the start of a zlib stream: enough for open.
Bytes header_only(std::uint32_t w, std::uint32_t h, std::uint8_t color_type, std::uint8_t depth) {
  Bytes file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  // The last three of the 13 bytes stay zero: compression method, filter method and no
  // interlacing.
  Bytes ihdr(13);
  put_be32(ihdr.data(), w);
  put_be32(ihdr.data() + 4, h);
  ihdr[8] = depth;
  ihdr[9] = color_type;
  const Bytes c = chunk("IHDR", ihdr);
  file.insert(file.end(), c.begin(), c.end());
  const Bytes idat = chunk("IDAT", {0x78, 0x01});
  file.insert(file.end(), idat.begin(), idat.end());
  return file;
}

// The header is copied out once open succeeds, so it is filled in even when decode then fails. It
// is replaced as a whole, so one variable can serve several calls.
Bytes decode_all(const Bytes& file, png::Header* header = nullptr) {
  png::Reader reader;
  if (!reader.open(file)) return {};
  const png::Header& h = reader.header();
  if (header != nullptr) *header = h;
  // The buffer must match the image exactly, because decode refuses any other size. Colour type 6
  // has four samples per pixel and type 2 has three: a 7x9 RGB image at depth 8 needs 7 * 9 * 3 =
  // 189 bytes.
  const std::size_t channels = h.color_type == 6 ? 4 : h.color_type == 2 ? 3 : 1;
  Bytes out(std::size_t{h.width} * h.height * channels * h.bit_depth / 8);
  if (!reader.decode(out)) return {};
  return out;
}

TEST(Png, RoundTripsRgbAndRgba) {
  struct Case {
    png::Channels channels;
    bool interlaced;
    int level;
  };
  const Case cases[] = {
      {png::Channels::rgb, false, 1}, {png::Channels::rgba, false, 1},
      {png::Channels::rgb, true, 1},  {png::Channels::rgba, true, 6},
      {png::Channels::rgb, false, 0}, {png::Channels::rgb, false, 9},
  };
  for (const Case& c : cases) {
    for (std::uint32_t w : {1u, 7u, 33u}) {
      // Height differs from width so that swapping them would show. At width 1 several interlace
      // passes hold no pixels, an edge case for both encoder and reader.
      const std::uint32_t h = w + 2;
      // The enumerator's value doubles as the number of samples per pixel, 3 or 4.
      const auto n = static_cast<std::size_t>(c.channels);
      const Bytes pixels = pattern(std::size_t{w} * h * n);
      Bytes file;
      ASSERT_TRUE(png::encode(pixels, w, h, c.channels, file, {c.level, c.interlaced}));
      png::Header header;
      EXPECT_EQ(decode_all(file, &header), pixels) << w << " " << n << " " << c.interlaced;
      EXPECT_EQ(header.width, w);
      EXPECT_EQ(header.height, h);
      EXPECT_EQ(header.bit_depth, 8);
      EXPECT_EQ(header.color_type, n == 3 ? 2 : 6);
      EXPECT_EQ(header.interlaced, c.interlaced);
      EXPECT_FALSE(header.animated);
    }
  }
}

// The 36 bytes fit 4x3 RGB exactly, while 4x4 RGB and 4x3 RGBA would each need 48. The 0x0 call
// has a matching size of zero and is refused for its dimensions, and level 10 lies above zlib's
// highest, 9.
TEST(Png, EncodeRefusesInconsistentArguments) {
  Bytes out;
  const Bytes pixels(4 * 3 * 3);
  EXPECT_TRUE(png::encode(pixels, 4, 3, png::Channels::rgb, out));
  EXPECT_FALSE(png::encode(pixels, 4, 4, png::Channels::rgb, out));
  EXPECT_FALSE(png::encode(pixels, 4, 3, png::Channels::rgba, out));
  EXPECT_FALSE(png::encode({}, 0, 0, png::Channels::rgb, out));
  EXPECT_FALSE(png::encode(pixels, 4, 3, png::Channels::rgb, out, {10, false}));
  // The first call succeeded and filled the buffer, so finding it empty here shows that a refused
  // call clears earlier output.
  EXPECT_TRUE(out.empty());
}

TEST(Png, ReportsHeadersOfOtherFormats) {
  struct Case {
    std::uint8_t color_type;
    std::uint8_t depth;
    std::size_t bytes_per_pixel;
  };
  const Case cases[] = {
      {SPNG_COLOR_TYPE_GRAYSCALE, 8, 1},       {SPNG_COLOR_TYPE_INDEXED, 8, 1},
      {SPNG_COLOR_TYPE_TRUECOLOR, 16, 6},      {SPNG_COLOR_TYPE_TRUECOLOR_ALPHA, 8, 4},
      {SPNG_COLOR_TYPE_GRAYSCALE_ALPHA, 8, 2},
  };
  for (const Case& c : cases) {
    const Bytes samples = pattern(5 * 4 * c.bytes_per_pixel);
    const Bytes file = spng_file(5, 4, c.color_type, c.depth, samples);
    ASSERT_FALSE(file.empty());
    png::Reader reader;
    ASSERT_TRUE(reader.open(file)) << int{c.color_type};
    EXPECT_EQ(reader.header().width, 5u);
    EXPECT_EQ(reader.header().height, 4u);
    EXPECT_EQ(reader.header().color_type, c.color_type);
    EXPECT_EQ(reader.header().bit_depth, c.depth);
    Bytes out(samples.size());
    EXPECT_TRUE(reader.decode(out)) << int{c.color_type};
    // For the 16-bit case the test checks that decoding succeeds but does not compare the samples.
    if (c.depth == 8) {
      EXPECT_EQ(out, samples);  // stored samples, no expansion
    }
  }
}

// The image takes 48 bytes; 47 and 49 must both be refused, so a larger buffer is no more
// acceptable than a short one.
TEST(Png, DecodeNeedsTheExactBufferSize) {
  const Bytes pixels = pattern(4 * 4 * 3);
  Bytes file;
  ASSERT_TRUE(png::encode(pixels, 4, 4, png::Channels::rgb, file));
  for (std::size_t size : {pixels.size() - 1, pixels.size() + 1}) {
    png::Reader reader;
    ASSERT_TRUE(reader.open(file));
    Bytes out(size);
    EXPECT_FALSE(reader.decode(out));
  }
}

// An acTL chunk marks a file as animated only if it comes before the first IDAT. The same chunk is
// inserted on either side of the image data, and the pixels must not change in either place.
TEST(Png, AnimationControlBeforeImageDataSetsAnimated) {
  const Bytes pixels = pattern(3 * 2 * 3);
  Bytes file;
  ASSERT_TRUE(png::encode(pixels, 3, 2, png::Channels::rgb, file));
  const Bytes actl = chunk("acTL", {0, 0, 0, 1, 0, 0, 0, 0});

  Bytes before = file;
  const std::size_t idat = find_chunk(before, "IDAT");
  before.insert(before.begin() + static_cast<std::ptrdiff_t>(idat), actl.begin(), actl.end());
  png::Header header;
  EXPECT_EQ(decode_all(before, &header), pixels);
  EXPECT_TRUE(header.animated);

  Bytes after = file;
  const std::size_t iend = find_chunk(after, "IEND");
  after.insert(after.begin() + static_cast<std::ptrdiff_t>(iend), actl.begin(), actl.end());
  EXPECT_EQ(decode_all(after, &header), pixels);
  EXPECT_FALSE(header.animated);
}

TEST(Png, TruncatedFilesFailAtEveryLength) {
  for (bool interlaced : {false, true}) {
    const Bytes pixels = pattern(9 * 5 * 3);
    Bytes file;
    ASSERT_TRUE(png::encode(pixels, 9, 5, png::Channels::rgb, file, {1, interlaced}));
    // Proves that the whole file decodes, so that the failures below come from the cut and not
    // from the file.
    ASSERT_EQ(decode_all(file), pixels);
    for (std::size_t len = 0; len < file.size(); ++len) {
      const Bytes cut(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(len));
      png::Reader reader;
      // Refusal at open is as good as refusal at decode. Short cuts may end here; longer ones can
      // open and must then fail in decode, even when just the last byte of the end chunk is gone.
      if (!reader.open(cut)) continue;
      Bytes out(pixels.size());
      EXPECT_FALSE(reader.decode(out)) << "length " << len;
    }
  }
}

TEST(Png, CorruptedChunkChecksumsFail) {
  const Bytes pixels = pattern(6 * 6 * 4);
  Bytes file;
  ASSERT_TRUE(png::encode(pixels, 6, 6, png::Channels::rgba, file));
  // An ancillary chunk, included to show that its checksum counts too and not just those of the
  // critical chunks.
  const Bytes text = chunk("tEXt", {'k', 0, 'v'});
  file.insert(file.begin() + static_cast<std::ptrdiff_t>(find_chunk(file, "IDAT")), text.begin(),
              text.end());
  ASSERT_EQ(decode_all(file), pixels);
  for (const char* type : {"IHDR", "tEXt", "IDAT", "IEND"}) {
    Bytes bad = file;
    const std::size_t pos = find_chunk(bad, type);
    // The CRC follows the 8 bytes of length and type and the data: for IHDR at 8 with 13 data
    // bytes, the changed byte is at 8 + 8 + 13 = 29.
    bad[pos + 8 + read_be32(bad, pos)] ^= 0x40;  // first CRC byte
    EXPECT_TRUE(decode_all(bad).empty()) << type;
  }
}

TEST(Png, SurvivesEveryBitFlip) {
  const Bytes pixels = pattern(5 * 3 * 3);
  Bytes file;
  ASSERT_TRUE(png::encode(pixels, 5, 3, png::Channels::rgb, file, {1, true}));
  for (std::size_t pos = 0; pos < file.size(); ++pos) {
    for (int bit = 0; bit < 8; ++bit) {
      Bytes bad = file;
      bad[pos] = static_cast<std::uint8_t>(bad[pos] ^ (1u << bit));
      decode_all(bad);  // must fail or succeed cleanly, never crash or over-allocate
    }
  }
  // Bytes 8 to 11 are the length field of the first chunk. All ones claims about 4 GiB of data,
  // which must be refused rather than believed.
  Bytes huge_length = file;
  huge_length[8] = huge_length[9] = huge_length[10] = huge_length[11] = 0xFF;
  EXPECT_TRUE(decode_all(huge_length).empty());
}

// header_only files carry no usable pixels, so the verdict has to come from the header. The limit
// is 33,554,432 bytes: 4096x2048 RGBA would meet it exactly, and one more row adds 16,384. The
// last two cases use the largest dimension PNG allows, where a size computed in 32 bits could
// wrap.
TEST(Png, MemoryLimitRefusesHugeImagesAtOpen) {
  struct Case {
    std::uint32_t w, h;
    std::uint8_t color_type, depth;
    bool opens;
  };
  const Case cases[] = {
      {100000, 100000, 2, 8, false}, {3840, 2160, 6, 8, true},  // 33,177,600 bytes: within 32 MiB
      {4096, 2049, 6, 8, false},                                // 33,570,816 bytes
      {1, 0x7FFFFFFF, 0, 8, false},  {0x7FFFFFFF, 1, 6, 16, false},
  };
  for (const Case& c : cases) {
    png::Reader reader;
    EXPECT_EQ(reader.open(header_only(c.w, c.h, c.color_type, c.depth)), c.opens)
        << c.w << "x" << c.h;
  }
}

TEST(Png, RefusesMalformedHeaders) {
  // chunk() gives the last three files correct checksums, so they must be refused for their
  // values: a zero width, a bit depth of 7 and a colour type of 9.
  const Bytes cases[] = {
      {},
      {0x89, 'P', 'N', 'G'},
      header_only(0, 5, 2, 8),
      header_only(5, 5, 2, 7),
      header_only(5, 5, 9, 8),
  };
  for (const Bytes& file : cases) {
    png::Reader reader;
    EXPECT_FALSE(reader.open(file));
  }
  png::Reader unopened;
  Bytes out(3);
  EXPECT_FALSE(unopened.decode(out));
}

// What libspng alone makes of a file: the pixels, or nothing when it refuses it.
Bytes spng_decode(const Bytes& file) {
  spng_ctx* ctx = spng_ctx_new(0);
  // Makes a bad CRC an error in critical and ancillary chunks alike, the strictness
  // CorruptedChunkChecksumsFail demands of the reader.
  spng_set_crc_action(ctx, SPNG_CRC_ERROR, SPNG_CRC_ERROR);
  spng_set_png_buffer(ctx, file.data(), file.size());
  std::size_t size = 0;
  Bytes out;
  if (spng_decoded_image_size(ctx, SPNG_FMT_PNG, &size) == 0) {
    out.resize(size);
    // spng_decode_chunks reads on past the image data, so that faults in later chunks also count
    // towards the verdict.
    if (spng_decode_image(ctx, out.data(), size, SPNG_FMT_PNG, 0) != 0 ||
        spng_decode_chunks(ctx) != 0) {
      out.clear();
    }
  }
  spng_ctx_free(ctx);
  return out;
}

// A PNG built by hand: 8-bit RGB (3) or RGBA (4) rows of random bytes, each with a random
// filter type (unless `filters` is given), deflated as one zlib stream and cut into IDAT
// chunks of `piece` bytes (0: one chunk). `edit` may change the filtered rows or the stream.
struct HandMade {
  // The cases below fill these fields by position, so their order must not change.
  std::uint32_t w = 7, h = 5;
  std::size_t channels = 3;
  std::size_t piece = 0;
  int level = 6;
  std::uint32_t seed = 1;
  std::vector<std::uint8_t> filters;  // per row; empty: random types 0 to 4
};

Bytes hand_made(const HandMade& m, void (*edit_rows)(Bytes&) = nullptr,
                void (*edit_stream)(Bytes&) = nullptr) {
  // A copy of the seed, so the same HandMade gives the same file on each call.
  std::uint32_t seed = m.seed;
  auto rnd = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<std::uint8_t>(seed >> 24);
  };
  const std::size_t row = m.w * m.channels;
  // Each row is preceded by its filter byte: 7x5 RGB gives (21 + 1) * 5 = 110 bytes. The random
  // bytes are the filtered data, so the true pixels are unknown here and the tests take them from
  // libspng.
  Bytes rows((row + 1) * m.h);
  for (std::size_t y = 0; y < m.h; ++y) {
    rows[y * (row + 1)] = m.filters.empty() ? rnd() % 5 : m.filters[y % m.filters.size()];
    for (std::size_t i = 1; i <= row; ++i) rows[y * (row + 1) + i] = rnd();
  }
  // Row edits come before compression, so the zlib checksum matches the altered rows. Stream edits
  // come after it but before the chunks are made, so the chunk CRCs are right and the damage lies
  // in the zlib stream alone.
  if (edit_rows != nullptr) edit_rows(rows);
  Bytes stream(compressBound(static_cast<uLong>(rows.size())));
  uLongf len = stream.size();
  compress2(stream.data(), &len, rows.data(), static_cast<uLong>(rows.size()), m.level);
  stream.resize(len);
  if (edit_stream != nullptr) edit_stream(stream);

  Bytes file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  Bytes ihdr(13);
  put_be32(ihdr.data(), m.w);
  put_be32(ihdr.data() + 4, m.h);
  ihdr[8] = 8;
  ihdr[9] = m.channels == 4 ? 6 : 2;
  auto add = [&file](const char* type, const Bytes& data) {
    const Bytes c = chunk(type, data);
    file.insert(file.end(), c.begin(), c.end());
  };
  add("IHDR", ihdr);
  // Besides meaning one chunk, this keeps the loop step above zero. The last piece may be shorter:
  // 250 bytes in pieces of 100 give 100, 100 and 50.
  const std::size_t piece = m.piece == 0 ? stream.size() : m.piece;
  for (std::size_t at = 0; at < stream.size(); at += piece) {
    add("IDAT",
        Bytes(stream.begin() + static_cast<std::ptrdiff_t>(at),
              stream.begin() + static_cast<std::ptrdiff_t>(std::min(at + piece, stream.size()))));
  }
  add("IEND", {});
  return file;
}

// Every filter type, RGB and RGBA, rows wider than the inflate bands, image data in one
// chunk or cut into pieces that split the zlib header: the reader's pixels are libspng's.
TEST(Png, HandMadeFilesDecodeAsLibspngDecodesThem) {
  const HandMade cases[] = {
      {1, 1, 3, 0, 6, 1, {}},         {7, 5, 3, 0, 6, 2, {}},    {7, 5, 4, 1, 6, 3, {}},
      {64, 40, 3, 100, 1, 4, {}},     {33, 9, 4, 7, 9, 5, {}},   {200, 3000, 3, 8192, 1, 6, {}},
      {60000, 4, 3, 0, 1, 7, {2, 4}}, {5, 300, 3, 0, 0, 8, {0}}, {9, 9, 4, 0, 6, 9, {1, 3}},
  };
  for (const HandMade& m : cases) {
    const Bytes file = hand_made(m);
    const Bytes expected = spng_decode(file);
    // Without this, two refusals would compare equal as empty vectors and the test would pass
    // without decoding anything.
    ASSERT_EQ(expected.size(), std::size_t{m.w} * m.h * m.channels) << m.w << "x" << m.h;
    EXPECT_EQ(decode_all(file), expected) << m.w << "x" << m.h << " piece " << m.piece;
  }
}

// Broken or unusual image data: the reader refuses what libspng refuses and accepts what it
// accepts, with the same pixels; a wrong Adler-32 (or data that inflates to other bytes) is
// refused even where libspng does not look at it (in chunks after the last row's data).
TEST(Png, HandMadeOddFilesGetLibspngsVerdict) {
  struct Odd {
    const char* name;
    void (*rows)(Bytes&);
    void (*stream)(Bytes&);
  };
  const Odd odd[] = {
      {"filter type 5", [](Bytes& r) { r[0] = 5; }, nullptr},
      {"a byte too many", [](Bytes& r) { r.push_back(0); }, nullptr},
      {"a byte too few", [](Bytes& r) { r.pop_back(); }, nullptr},
      {"a row too few", [](Bytes& r) { r.resize(r.size() / 5 * 4); }, nullptr},
      {"wrong Adler-32", nullptr, [](Bytes& s) { s.back() ^= 1; }},
      {"stream cut short", nullptr, [](Bytes& s) { s.resize(s.size() - 5); }},
      {"bytes after the stream", nullptr, [](Bytes& s) { s.push_back(0); }},
      {"bad zlib header check", nullptr, [](Bytes& s) { s[1] ^= 1; }},
      {"preset dictionary flag", nullptr,
       [](Bytes& s) {
         s[1] = static_cast<std::uint8_t>((s[1] | 0x20) + 31 - ((s[0] * 256 + (s[1] | 0x20)) % 31));
       }},
      {"broken deflate data", nullptr, [](Bytes& s) { s[s.size() / 2] ^= 0xFF; }},
  };
  for (const std::size_t piece : {std::size_t{0}, std::size_t{1}, std::size_t{13}}) {
    const HandMade m{31, 12, 3, piece, 6, 11, {}};
    for (const Odd& o : odd) {
      const Bytes file = hand_made(m, o.rows, o.stream);
      // Picks out "wrong Adler-32" and "broken deflate data" by their position in odd, so a case
      // inserted ahead of them means changing these indices.
      if (o.stream == odd[4].stream || o.stream == odd[9].stream) {  // the checksum fails
        EXPECT_TRUE(decode_all(file).empty()) << o.name << ", piece " << piece;
      } else {
        EXPECT_EQ(decode_all(file), spng_decode(file)) << o.name << ", piece " << piece;
      }
    }
  }

  // Chunks after the image data, a zero-length IDAT, an IDAT after another chunk.
  const HandMade m{31, 12, 3, 0, 6, 12, {}};
  const Bytes plain = hand_made(m);
  const std::size_t iend = find_chunk(plain, "IEND");
  // Inserts into a copy of plain just before IEND, after the image data, so the saved offset holds
  // for each variant.
  auto with_before_end = [&](const Bytes& extra) {
    Bytes f = plain;
    f.insert(f.begin() + static_cast<std::ptrdiff_t>(iend), extra.begin(), extra.end());
    return f;
  };
  const Bytes variants[] = {
      with_before_end(chunk("tEXt", {'k', 0, 'v'})),
      with_before_end(chunk("IDAT", {})),
      with_before_end(chunk("IDAT", {0})),
      with_before_end([] {
        Bytes t = chunk("tEXt", {'k', 0, 'v'}), d = chunk("IDAT", {});
        t.insert(t.end(), d.begin(), d.end());
        return t;
      }()),
  };
  for (const Bytes& f : variants) {
    // The pointer difference prints the index of the failing variant.
    EXPECT_EQ(decode_all(f), spng_decode(f)) << &f - variants;
  }
  // Compares with the plain file's pixels, since a text chunk after the image data must change
  // nothing.
  EXPECT_EQ(decode_all(variants[0]), spng_decode(plain));
  EXPECT_TRUE(decode_all(Bytes(plain.begin(), plain.end() - 1)).empty());  // end chunk cut
}

}  // namespace
