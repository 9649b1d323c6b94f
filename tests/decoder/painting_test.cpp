#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base64/base64.h"
#include "decoder/painting.h"
#include "decoder/pixel_expand.h"
#include "json/writer.h"
#include "lz4/lz4_block.h"
#include "png/png_writer.h"
#include "png_fixture.h"

namespace {

using decoder::DamageList;
using decoder::Error;

std::vector<std::uint8_t> gradient(std::uint32_t w, std::uint32_t h, std::uint8_t seed) {
  std::vector<std::uint8_t> rgb(std::size_t{w} * h * 3);
  for (std::size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<std::uint8_t>(i * 7 + seed);
  return rgb;
}

std::string png_text(std::uint32_t w, std::uint32_t h, std::uint8_t seed = 1) {
  std::vector<std::uint8_t> file;
  EXPECT_TRUE(png::encode(gradient(w, h, seed), w, h, png::Channels::rgb, file));
  return base64::encode(file);
}

std::string lz4_text(std::size_t bytes, std::uint8_t seed = 3) {
  std::vector<std::uint8_t> raw(bytes);
  for (std::size_t i = 0; i < bytes; ++i) raw[i] = static_cast<std::uint8_t>(i * 13 + seed);
  return base64::encode(lz4::compress(raw));
}

// Parses a blocks array and paints it; returns the code's text ("" when accepted).
class Painter {
 public:
  Painter(std::uint64_t w, std::uint64_t h) : W(w), H(h), canvas(w * h * 3, 0) {}

  std::string png(const nlohmann::json& blocks, bool full = false) {
    if (!parse(blocks)) return "parse";
    return std::string(
        decoder::code(decoder::paint_png_blocks(W, H, full, array(), canvas, damage, scratch)));
  }
  std::string lz4(const nlohmann::json& blocks) {
    if (!parse(blocks)) return "parse";
    return std::string(
        decoder::code(decoder::paint_lz4_blocks(canvas, W, H, array(), damage, scratch)));
  }
  std::string copy(const std::vector<std::uint8_t>& old, const nlohmann::json& value) {
    if (!parse(value)) return "parse";
    decoder::DamageRect r;
    return std::string(decoder::code(decoder::copy_rect(old, canvas, W, H, json::Node(root), r)));
  }

  std::uint64_t W, H;
  std::vector<std::uint8_t> canvas;
  DamageList damage;

 private:
  bool parse(const nlohmann::json& v) {
    text = json::write(v);
    return reader.read(text, root);
  }
  simdjson::dom::array array() const { return *json::Node(root).as_array(); }

  std::string text;
  json::Reader reader;
  json::Element root;
  decoder::PaintScratch scratch;
};

TEST(PaintPng, BlocksLandAtTheirPlaceAndFillTheDamageList) {
  Painter p(10, 8);
  EXPECT_EQ(p.png({{2, 3, png_text(4, 2)}, {0, 0, png_text(10, 1, 9)}}), "");
  ASSERT_EQ(p.damage.size(), 2u);
  EXPECT_EQ(p.damage[0].x, 2u);
  EXPECT_EQ(p.damage[0].y, 3u);
  EXPECT_EQ(p.damage[0].width, 4u);
  EXPECT_EQ(p.damage[1].width, 10u);
  const auto block = gradient(4, 2, 1);
  for (std::size_t r = 0; r < 2; ++r) {
    EXPECT_EQ(0, std::memcmp(&p.canvas[((3 + r) * 10 + 2) * 3], &block[r * 12], 12));
  }
  EXPECT_EQ(0, std::memcmp(&p.canvas[0], gradient(10, 1, 9).data(), 30));
  EXPECT_EQ(p.canvas[(2 * 10 + 2) * 3], 0);  // untouched row stays
}

TEST(PaintPng, Refusals) {
  const std::vector<std::uint8_t> gray(4 * 2, 7), rgba(4 * 2 * 4, 7), rgb16(4 * 2 * 6, 7),
      palette(4 * 2, 1), rgb(4 * 2 * 3, 7);
  auto text = [](const std::vector<std::uint8_t>& file) { return base64::encode(file); };
  struct Case {
    const char* name;
    nlohmann::json blocks;
    bool full;
    const char* code;
  };
  const Case cases[] = {
      {"not an array", {"x"}, false, "invalid_block"},
      {"two elements", {{0, 0}}, false, "invalid_block"},
      {"four elements", {{0, 0, png_text(1, 1), 1}}, false, "invalid_block"},
      {"negative x", {{-1, 0, png_text(1, 1)}}, false, "invalid_dimension"},
      {"fractional y", {{0, 0.5, png_text(1, 1)}}, false, "invalid_dimension"},
      {"data not a text", {{0, 0, 5}}, false, "invalid_block"},
      {"not Base64", {{0, 0, "%%%%"}}, false, "invalid_base64"},
      {"Base64 without padding", {{0, 0, "AA"}}, false, "invalid_base64"},
      {"not a PNG", {{0, 0, "AAAA"}}, false, "invalid_png"},
      {"gray", {{0, 0, text(fixture::png_file(4, 2, 8, 0, gray))}}, false, "invalid_block"},
      {"palette", {{0, 0, text(fixture::png_file(4, 2, 8, 3, palette))}}, false, "invalid_block"},
      {"16-bit", {{0, 0, text(fixture::png_file(4, 2, 16, 2, rgb16))}}, false, "invalid_block"},
      {"with alpha", {{0, 0, text(fixture::png_file(4, 2, 8, 6, rgba))}}, false, "invalid_block"},
      {"animated",
       {{0, 0, text(fixture::png_file(4, 2, 8, 2, rgb, {"acTL"}))}},
       false,
       "invalid_block"},
      {"wider than the picture", {{0, 0, png_text(11, 1)}}, false, "invalid_block"},
      {"past the right edge", {{7, 0, png_text(4, 1)}}, false, "invalid_block"},
      {"past the bottom", {{0, 7, png_text(1, 2)}}, false, "invalid_block"},
      {"x near 2^64", {{18446744073709551615ull, 0, png_text(1, 1)}}, false, "invalid_block"},
      {"areas add up to more than the picture",
       {{0, 0, png_text(10, 5)}, {0, 3, png_text(10, 4)}},
       false,
       "invalid_block"},
      {"full frame one pixel narrow", {{0, 0, png_text(9, 8)}}, true, "invalid_block"},
  };
  for (const Case& c : cases) {
    Painter p(10, 8);
    EXPECT_EQ(p.png(c.blocks, c.full), c.code) << c.name;
  }
}

TEST(PaintPng, TruncatedImageDataIsInvalidPng) {
  std::vector<std::uint8_t> file;
  ASSERT_TRUE(png::encode(gradient(10, 8, 5), 10, 8, png::Channels::rgb, file));
  file.resize(file.size() - 20);  // cut inside the image data or the end chunk
  Painter p(10, 8);
  EXPECT_EQ(p.png({{0, 0, base64::encode(file)}}), "invalid_png");
}

TEST(PaintPng, InterlacedImagesAreAccepted) {
  std::vector<std::uint8_t> file;
  ASSERT_TRUE(png::encode(gradient(10, 8, 5), 10, 8, png::Channels::rgb, file, {1, true}));
  Painter p(10, 8);
  EXPECT_EQ(p.png({{0, 0, base64::encode(file)}}, true), "");
  EXPECT_EQ(p.canvas, gradient(10, 8, 5));
}

TEST(PaintLz4, BoundsAndSizes) {
  struct Case {
    const char* name;
    nlohmann::json blocks;
    const char* code;
  };
  const std::string one_pixel_max(32, 'A');  // Base64 length of M = 23 bytes
  const std::string one_pixel_over(36, 'A');
  const Case cases[] = {
      {"one pixel", {{0, 0, 1, 1, lz4_text(3)}}, ""},
      {"32 characters that hold no LZ4 block", {{0, 0, 1, 1, one_pixel_max}}, "invalid_block"},
      {"1x1 over the bound", {{0, 0, 1, 1, one_pixel_over}}, "invalid_block"},
      {"not an array", {7}, "invalid_block"},
      {"four elements", {{0, 0, 1, 1}}, "invalid_block"},
      {"negative w", {{0, 0, -1, 1, lz4_text(3)}}, "invalid_dimension"},
      {"w zero", {{0, 0, 0, 1, lz4_text(3)}}, "invalid_dimension"},
      {"past the edge", {{9, 0, 2, 1, lz4_text(6)}}, "invalid_dimension"},
      {"x near 2^64", {{18446744073709551615ull, 0, 1, 1, lz4_text(3)}}, "invalid_dimension"},
      {"h near 2^64", {{0, 0, 1, 18446744073709551615ull, lz4_text(3)}}, "invalid_dimension"},
      {"data not a text", {{0, 0, 1, 1, 3}}, "invalid_block"},
      {"not Base64", {{0, 0, 1, 1, "%%%%"}}, "invalid_block"},
      {"one byte short", {{0, 0, 2, 2, lz4_text(11)}}, "invalid_block"},
      {"one byte long", {{0, 0, 2, 2, lz4_text(13)}}, "invalid_block"},
      {"areas overflow the picture",
       {{0, 0, 6, 8, lz4_text(144)}, {4, 0, 6, 8, lz4_text(144)}},
       "invalid_dimension"},
  };
  for (const Case& c : cases) {
    Painter p(10, 8);
    EXPECT_EQ(p.lz4(c.blocks), c.code) << c.name;
  }
}

TEST(PaintLz4, WritesRowsAtTheirPlace) {
  Painter p(10, 8);
  ASSERT_EQ(p.lz4({{3, 2, 2, 2, lz4_text(12, 40)}, {0, 7, 10, 1, lz4_text(30, 50)}}), "");
  std::vector<std::uint8_t> raw(12);
  for (std::size_t i = 0; i < 12; ++i) raw[i] = static_cast<std::uint8_t>(i * 13 + 40);
  EXPECT_EQ(0, std::memcmp(&p.canvas[(2 * 10 + 3) * 3], &raw[0], 6));
  EXPECT_EQ(0, std::memcmp(&p.canvas[(3 * 10 + 3) * 3], &raw[6], 6));
  EXPECT_EQ(p.canvas[(7 * 10) * 3], 50);
  ASSERT_EQ(p.damage.size(), 2u);
  EXPECT_EQ(p.damage[1].y, 7u);
}

TEST(CopyRect, OverlappingMoveReadsTheOldPicture) {
  Painter p(10, 8);
  const std::vector<std::uint8_t> old = gradient(10, 8, 11);
  p.canvas = old;
  ASSERT_EQ(p.copy(old, {0, 0, 2, 1, 6, 5}), "");
  for (std::size_t r = 0; r < 5; ++r) {
    EXPECT_EQ(0, std::memcmp(&p.canvas[((1 + r) * 10 + 2) * 3], &old[(r * 10) * 3], 18)) << r;
  }
}

TEST(CopyRect, Refusals) {
  const std::vector<std::uint8_t> old(10 * 8 * 3, 1);
  const std::pair<nlohmann::json, const char*> cases[] = {
      {nullptr, "invalid_copy"},
      {{0, 0, 0, 0, 1}, "invalid_copy"},
      {{0, 0, 0, 0, 0, 1}, "invalid_copy"},
      {{0, 0, 0, 0, 1, 9}, "invalid_copy"},
      {{5, 0, 0, 0, 6, 1}, "invalid_copy"},
      {{0, 0, 0, 4, 1, 5}, "invalid_copy"},
      {{-1, 0, 0, 0, 1, 1}, "invalid_dimension"},
      {{0, 0, 0, 0, 1.5, 1}, "invalid_dimension"},
      {{18446744073709551615ull, 0, 0, 0, 1, 1}, "invalid_copy"},
      {{0, 0, 0, 0, 18446744073709551615ull, 1}, "invalid_copy"},
  };
  for (const auto& [value, code] : cases) {
    Painter p(10, 8);
    EXPECT_EQ(p.copy(old, value), code) << value;
  }
}

TEST(ExpandPixels, BothPathsGiveTheSameBytes) {
  for (std::size_t n : {0u, 1u, 5u, 6u, 7u, 16u, 33u, 3840u}) {
    std::vector<std::uint8_t> src(n * 3);
    for (std::size_t i = 0; i < src.size(); ++i) src[i] = static_cast<std::uint8_t>(i * 5 + 1);
    std::vector<std::uint8_t> fast(n * 4, 255), slow(n * 4, 255);
    decoder::expand_pixels(src.data(), fast.data(), n);
    decoder::expand_pixels_scalar(src.data(), slow.data(), n);
    ASSERT_EQ(fast, slow) << n;
    for (std::size_t i = 0; i < n; ++i) {
      ASSERT_EQ(fast[i * 4 + 3], 255);
      ASSERT_EQ(fast[i * 4], src[i * 3]);
    }
  }
}

}  // namespace
