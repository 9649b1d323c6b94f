#include "standin/frame_encoder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base64/base64.h"
#include "inflate/zlib_stream.h"
#include "json/writer.h"
#include "lz4/lz4_block.h"
#include "png/png_reader.h"

namespace {

using nlohmann::json;
using standin::Built;
using standin::CopyRect;
using standin::DigestKind;
using standin::FrameEncoder;
using standin::Picture;
using standin::Rect;

std::vector<std::uint8_t> unbase64(const json& text) {
  std::vector<std::uint8_t> bytes;
  EXPECT_TRUE(base64::decode(text.get<std::string>(), bytes));
  return bytes;
}

void paint(Picture& p, std::uint32_t x, std::uint32_t y, std::uint32_t w, std::uint32_t h,
           const std::vector<std::uint8_t>& rows) {
  ASSERT_EQ(rows.size(), std::size_t{w} * h * 3);
  for (std::uint32_t r = 0; r < h; ++r) {
    std::copy_n(
        rows.begin() + static_cast<std::ptrdiff_t>(std::size_t{r} * w * 3), w * 3,
        p.rgb.begin() + static_cast<std::ptrdiff_t>((std::size_t{y + r} * p.width + x) * 3));
  }
}

// Decodes one PNG block's picture, checking that it is 8-bit RGB.
std::vector<std::uint8_t> png_rows(const json& text, std::uint32_t& w, std::uint32_t& h) {
  const std::vector<std::uint8_t> file = unbase64(text);
  png::Reader reader;
  EXPECT_TRUE(reader.open(file));
  EXPECT_EQ(reader.header().color_type, 2);
  EXPECT_EQ(reader.header().bit_depth, 8);
  w = reader.header().width;
  h = reader.header().height;
  std::vector<std::uint8_t> rows(std::size_t{w} * h * 3);
  EXPECT_TRUE(reader.decode(rows));
  return rows;
}

// Paints a message's blocks onto `p` the way a receiver does.
void paint_blocks(Picture& p, const json& blocks) {
  for (const json& b : blocks) {
    if (b.size() == 3) {
      std::uint32_t w = 0, h = 0;
      const auto rows = png_rows(b[2], w, h);
      paint(p, b[0], b[1], w, h, rows);
    } else {
      ASSERT_EQ(b.size(), 5u);
      std::vector<std::uint8_t> rows(b[2].get<std::size_t>() * b[3].get<std::size_t>() * 3);
      ASSERT_TRUE(lz4::decompress_exact(unbase64(b[4]), rows));
      paint(p, b[0], b[1], b[2], b[3], rows);
    }
  }
}

FrameEncoder running_encoder(const Picture& first) {
  FrameEncoder enc;
  enc.set_window("Editor", 77);
  enc.set_controls(json::array({{{"id", "a"}}, {{"id", "b"}, {"v", 1}}, {{"id", "c"}}}));
  enc.accept(enc.full(first));
  return enc;
}

TEST(FrameEncoder, FullFrameCarriesThePictureAsOnePng) {
  const Picture pic = Picture::screen(97, 61, 3);
  FrameEncoder enc;
  enc.set_window("Editor", 77);
  enc.set_controls(json::array({{{"id", "a"}}}));
  const Built b = enc.full(pic, DigestKind::sha256);
  ASSERT_TRUE(b.ok);
  const json& m = b.message;
  EXPECT_EQ(m["ok"], true);
  EXPECT_EQ(m["video"]["seq"], 1);
  EXPECT_EQ(m["video"]["size"], json::array({97, 61}));
  EXPECT_EQ(m["video"]["kind"], "full");
  EXPECT_NE(::json::write(m).find(R"("base":null)"), std::string::npos);
  EXPECT_EQ(m["window"], json({{"rect", {0, 0, 97, 61}}, {"xid", 77}, {"title", "Editor"}}));
  EXPECT_EQ(m["controls"], json::array({{{"id", "a"}}}));
  EXPECT_EQ(b.controls, m["controls"]);
  EXPECT_EQ(b.seq, 1u);

  const json& blocks = m["video"]["blocks"];
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_EQ(blocks[0][0], 0);
  EXPECT_EQ(blocks[0][1], 0);
  std::uint32_t w = 0, h = 0;
  EXPECT_EQ(png_rows(blocks[0][2], w, h), pic.rgb);
  EXPECT_EQ(w, 97u);
  EXPECT_EQ(h, 61u);
}

// Each kind of frame: the digest key it must carry, and its blocks painted by hand onto the
// previous picture give Built.picture, whose digest the message carries.
TEST(FrameEncoder, FramesDescribeAndProveTheirPicture) {
  const Picture first = Picture::screen(160, 90, 1);
  FrameEncoder enc = running_encoder(first);
  Picture next = enc.picture();
  next.scribble({10, 20, 50, 30}, 4);
  next.scribble({0, 60, 160, 20}, 5);  // whole rows: encoded without gathering
  const std::vector<Rect> rects = {{10, 20, 50, 30}, {0, 60, 160, 20}};

  struct Case {
    const char* name;
    Built built;
    const char* key;
  };
  std::vector<Case> cases;
  cases.push_back({"full blake3", enc.full(next), "blake3"});
  cases.push_back({"full sha256", enc.full(next, DigestKind::sha256), "sha256"});
  cases.push_back({"patch png", enc.patch_png(next, rects), "sha256"});
  cases.push_back({"patch lz4", enc.patch_lz4(next, rects), "blake3"});
  cases.push_back({"patch lz4, overlapping copy",
                   enc.patch_lz4(next, rects, CopyRect{30, 5, 40, 12, 100, 50}), "blake3"});
  cases.push_back({"same", enc.same(), "blake3"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(c.built.ok);
    const json& video = c.built.message["video"];
    EXPECT_EQ(video["seq"], 2);
    EXPECT_EQ(c.built.seq, 2u);
    if (video["kind"] != "full") {
      EXPECT_EQ(video["base"], 1);
    }
    EXPECT_EQ(video.count(std::string(c.key) == "blake3" ? "sha256" : "blake3"), 0u);
    const DigestKind kind =
        std::string(c.key) == "blake3" ? DigestKind::blake3 : DigestKind::sha256;
    EXPECT_EQ(video[c.key], FrameEncoder::digest_text(c.built.picture, kind));
    EXPECT_EQ(video[c.key].get<std::string>().size(), 64u);

    Picture expected = video["kind"] == "full"
                           ? Picture{160, 90, std::vector<std::uint8_t>(160 * 90 * 3)}
                           : enc.picture();
    if (video.contains("copyRect")) {
      const json& cr = video["copyRect"];
      EXPECT_EQ(cr, json::array({30, 5, 40, 12, 100, 50}));
      ASSERT_TRUE(expected.copy_rect(cr[0], cr[1], cr[2], cr[3], cr[4], cr[5]));
    }
    paint_blocks(expected, video["blocks"]);
    EXPECT_EQ(expected.rgb, c.built.picture.rgb);
  }
  // The copy really moved pixels that the blocks did not cover.
  EXPECT_NE(cases[4].built.picture.rgb, cases[3].built.picture.rgb);
}

TEST(FrameEncoder, SameFollowsTheLastAcceptedDigestAndSequence) {
  FrameEncoder enc = running_encoder(Picture::screen(40, 30, 2));
  Picture next = enc.picture();
  next.scribble({1, 1, 10, 10}, 3);
  const Rect r{1, 1, 10, 10};
  enc.accept(enc.patch_png(next, std::span(&r, 1)));
  EXPECT_EQ(enc.seq(), 2u);
  EXPECT_EQ(enc.picture().rgb, next.rgb);

  const Built same = enc.same();
  EXPECT_EQ(same.message["video"]["seq"], 3);
  EXPECT_EQ(same.message["video"]["base"], 2);
  EXPECT_EQ(same.message["video"]["blocks"], json::array());
  EXPECT_EQ(same.message["video"]["sha256"], FrameEncoder::digest_text(next, DigestKind::sha256));
  EXPECT_FALSE(same.message.contains("window"));
  EXPECT_EQ(same.controls, enc.controls());
}

TEST(FrameEncoder, BlocksThatCannotBeMadeFailTheBuild) {
  FrameEncoder enc = running_encoder(Picture::screen(40, 30, 2));
  const Picture other_size = Picture::screen(41, 30, 2);
  const Rect outside[] = {{35, 0, 6, 4}};
  const Rect empty[] = {{3, 3, 0, 4}};
  const Built failed[] = {
      enc.patch_png(enc.picture(), outside), enc.patch_lz4(enc.picture(), outside),
      enc.patch_png(enc.picture(), empty),   enc.patch_png(other_size, {}),
      enc.patch_lz4(other_size, {}),         enc.full(Picture{}),
  };
  for (const Built& b : failed) {
    EXPECT_FALSE(b.ok);
    EXPECT_TRUE(b.message.is_null());
    enc.accept(b);
  }
  EXPECT_EQ(enc.seq(), 1u);
  EXPECT_TRUE(FrameEncoder::png_block(enc.picture(), outside[0]).is_null());
  EXPECT_TRUE(FrameEncoder::lz4_block(enc.picture(), outside[0]).is_null());

  // What a receiver merely refuses is still built, for tests that send it.
  const Built zero_copy = enc.patch_lz4(enc.picture(), {}, CopyRect{0, 0, 1, 1, 0, 5});
  ASSERT_TRUE(zero_copy.ok);
  EXPECT_EQ(zero_copy.message["video"]["copyRect"], json::array({0, 0, 1, 1, 0, 5}));
  EXPECT_EQ(zero_copy.picture.rgb, enc.picture().rgb);
}

TEST(FrameEncoder, ControlDeltaFollowsTheListRules) {
  using Ids = std::vector<std::string>;
  const json b2 = {{"id", "b"}, {"v", 2}};
  const json d = {{"id", "d"}};
  struct Case {
    const char* name;
    json upserts;
    Ids removals;
    std::optional<Ids> order;
    json expected;  // null: refused
  };
  const json a = {{"id", "a"}}, b = {{"id", "b"}, {"v", 1}}, c = {{"id", "c"}};
  const Case cases[] = {
      {"nothing", json::array(), {}, std::nullopt, {a, b, c}},
      {"replace in place", json::array({b2}), {}, std::nullopt, {a, b2, c}},
      {"add with order", json::array({d}), {}, Ids{"d", "c", "b", "a"}, {d, c, b, a}},
      {"remove with order", json::array(), {"b"}, Ids{"c", "a"}, {c, a}},
      {"add without order", json::array({d}), {}, std::nullopt, nullptr},
      {"remove without order", json::array(), {"b"}, std::nullopt, nullptr},
      {"remove an unknown id", json::array(), {"x"}, Ids{"a", "b", "c"}, nullptr},
      {"remove twice", json::array(), {"b", "b"}, Ids{"a", "c"}, nullptr},
      {"remove and upsert", json::array({b2}), {"b"}, Ids{"a", "b", "c"}, nullptr},
      {"order repeats an id", json::array(), {}, Ids{"a", "a", "c"}, nullptr},
      {"upsert without id", json::array({json{{"v", 1}}}), {}, Ids{"a", "b", "c"}, nullptr},
  };
  FrameEncoder enc = running_encoder(Picture::screen(40, 30, 2));
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.name);
    Built built = enc.same();
    EXPECT_EQ(enc.add_control_delta(built, tc.upserts, tc.removals, tc.order),
              !tc.expected.is_null());
    const json& delta = built.message["control_delta"];
    EXPECT_EQ(delta["base"], 1);
    EXPECT_EQ(delta["upserts"], tc.upserts);
    EXPECT_EQ(delta["removals"], json(tc.removals));
    EXPECT_EQ(delta.contains("order"), tc.order.has_value());
    EXPECT_EQ(built.controls, tc.expected.is_null() ? enc.controls() : tc.expected);
  }

  Built built = enc.same();
  ASSERT_TRUE(enc.add_control_delta(built, json::array(), {"a"}, Ids{"c", "b"}));
  enc.accept(built);
  EXPECT_EQ(enc.controls(), json({c, b}));
  EXPECT_EQ(enc.same().controls, json({c, b}));
  EXPECT_EQ(enc.full(enc.picture()).controls,
            json({a, b, c}));  // full frames carry the window list
}

TEST(FrameEncoder, AudioTextsCarryLittleEndianSamplesAndWrappedDifferences) {
  const std::vector<std::int16_t> samples = {1, 2, 3, 32767, -32768, 0, -1};
  const std::vector<std::uint8_t> le = {1, 0, 2, 0, 3, 0, 0xFF, 0x7F, 0x00, 0x80, 0, 0, 0xFF, 0xFF};
  EXPECT_EQ(unbase64(FrameEncoder::audio_text(samples)), le);

  std::vector<std::uint8_t> diffs;
  ASSERT_TRUE(
      zlib_stream::inflate_capped(unbase64(FrameEncoder::audio_delta_text(samples)), 5761, diffs));
  // 1, 1, 1, 32764, 1 (−32768 − 32767 wraps), 32768, 65535
  const std::vector<std::uint8_t> expected = {1,    0, 1, 0,    1,    0,    0xFC,
                                              0x7F, 1, 0, 0x00, 0x80, 0xFF, 0xFF};
  EXPECT_EQ(diffs, expected);
  EXPECT_EQ(FrameEncoder::audio_text({}), "");
}

}  // namespace
