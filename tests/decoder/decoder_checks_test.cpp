// The order of the decoder's checks: each message below breaks one rule of a valid frame
// and must be refused with its code, leaving the decoder exactly as it was.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "decoder_fixture.h"

namespace {

using nlohmann::json;
using standin::DigestKind;
using standin::Picture;

constexpr std::uint32_t W = 16, H = 12;

class DecoderChecks : public ::testing::Test {
 public:
  void SetUp() override {
    enc.set_controls(json::array({{{"id", "ok"}, {"role", "button"}}}));
    ASSERT_EQ(fixture::feed(dec, enc, enc.full(Picture::screen(W, H, 1))), "");
  }

  // A valid BLAKE3 patch on the accepted frame.
  json patch() const {
    Picture next = enc.picture();
    next.scribble({2, 2, 4, 3}, 9);
    const standin::Rect r{2, 2, 4, 3};
    return enc.patch_lz4(next, std::span(&r, 1)).message;
  }
  json sha_patch() const {
    Picture next = enc.picture();
    next.scribble({1, 1, 3, 3}, 4);
    const standin::Rect r{1, 1, 3, 3};
    return enc.patch_png(next, std::span(&r, 1)).message;
  }
  json full() const {
    json m = enc.full(Picture::screen(W, H, 2)).message;
    return m;
  }
  json same() const { return enc.same().message; }

  std::string decode_text(const std::string& text) {
    decoder::Frame frame;
    return std::string(decoder::code(dec.decode_frame(text, true, frame)));
  }

  standin::FrameEncoder enc;
  decoder::Decoder dec;
};

struct Case {
  const char* name;
  std::function<json(const DecoderChecks&)> base;
  std::function<void(json&)> mutate;
  const char* code;
};

std::string nested(int depth) {
  return "{\"ok\":true,\"x\":" + std::string(static_cast<std::size_t>(depth - 1), '[') +
         std::string(static_cast<std::size_t>(depth - 1), ']') + "}";
}

TEST_F(DecoderChecks, RawTexts) {
  const fixture::Snapshot before(dec);
  const std::pair<std::string, const char*> cases[] = {
      {std::string(decoder::kMaxMessageBytes + 1, ' '), "input_too_large"},
      {"", "invalid_json"},
      {"{", "invalid_json"},
      {"{\"ok\":true} {}", "invalid_json"},
      {"{\"ok\":true,}", "invalid_json"},
      {"{\"ok\":tru}", "invalid_json"},
      {"{\"ok\":true,\"t\":\"\xff\"}", "invalid_json"},
      {nested(129), "invalid_json"},
      {std::string(100000, '[') + std::string(100000, ']'), "invalid_json"},
      {nested(128), "invalid_sequence"},
      {"[true]", "remote_error"},
      {"{\"ok\":\"true\"}", "remote_error"},
      {"{\"ok\":false,\"error\":\"busy\"}", "remote_error"},
      {"{}", "remote_error"},
      {"{\"ok\":true}", "invalid_sequence"},
      // Number forms that are JSON but not unsigned integers.
      {"{\"ok\":true,\"video\":{\"seq\":2.0}}", "invalid_sequence"},
      {"{\"ok\":true,\"video\":{\"seq\":2e0}}", "invalid_sequence"},
      {"{\"ok\":true,\"video\":{\"seq\":-0}}", "invalid_sequence"},
      {"{\"ok\":true,\"video\":{\"seq\":18446744073709551616}}", "invalid_sequence"},
      {"{\"ok\":true,\"video\":{\"seq\":18446744073709551615}}", "stale_sequence"},
      {"{\"ok\":true,\"video\":{\"seq\":5,\"size\":[-0,1]}}", "invalid_dimension"},
      {"{\"ok\":true,\"video\":{\"seq\":5,\"size\":[0,1]}}", "unsupported_window_size"},
      // The last of two equal keys counts.
      {"{\"ok\":false,\"ok\":true,\"video\":{\"seq\":1,\"seq\":\"x\"}}", "invalid_sequence"},
  };
  for (const auto& [text, code] : cases) {
    EXPECT_EQ(decode_text(text), code) << text.substr(0, 60);
    EXPECT_TRUE(fixture::Snapshot(dec) == before) << text.substr(0, 60);
  }
}

TEST_F(DecoderChecks, OrderOfChecks) {
  auto P = [](const DecoderChecks& t) { return t.patch(); };
  auto S = [](const DecoderChecks& t) { return t.sha_patch(); };
  auto F = [](const DecoderChecks& t) { return t.full(); };
  auto Same = [](const DecoderChecks& t) { return t.same(); };
  const std::uint64_t big = 18446744073709551615ull;
  const Case cases[] = {
      {"ok false", P, [](json& m) { m["ok"] = false; }, "remote_error"},
      {"ok missing", P, [](json& m) { m.erase("ok"); }, "remote_error"},
      {"video missing", P, [](json& m) { m.erase("video"); }, "invalid_sequence"},
      {"video not an object", P, [](json& m) { m["video"] = json::array(); }, "invalid_sequence"},
      {"seq missing", P, [](json& m) { m["video"].erase("seq"); }, "invalid_sequence"},
      {"seq negative", P, [](json& m) { m["video"]["seq"] = -2; }, "invalid_sequence"},
      {"seq text", P, [](json& m) { m["video"]["seq"] = "2"; }, "invalid_sequence"},
      {"seq equal", P, [](json& m) { m["video"]["seq"] = 1; }, "stale_sequence"},
      {"seq zero", F, [](json& m) { m["video"]["seq"] = 0; }, "stale_sequence"},
      {"seq 2^53", F, [](json& m) { m["video"]["seq"] = 9007199254740992ull; }, "stale_sequence"},
      {"seq 2^64-1", F, [big](json& m) { m["video"]["seq"] = big; }, "stale_sequence"},
      {"full not above the last", F, [](json& m) { m["video"]["seq"] = 1; }, "stale_sequence"},
      {"size missing", P, [](json& m) { m["video"].erase("size"); }, "invalid_size"},
      {"size of one", P, [](json& m) { m["video"]["size"] = {W}; }, "invalid_size"},
      {"size of three", P,
       [](json& m) {
         m["video"]["size"] = {W, H, 1};
       },
       "invalid_size"},
      {"size negative", P,
       [](json& m) {
         m["video"]["size"] = {W, -1};
       },
       "invalid_dimension"},
      {"size fraction", P,
       [](json& m) {
         m["video"]["size"] = {16.5, H};
       },
       "invalid_dimension"},
      {"width 0", P,
       [](json& m) {
         m["video"]["size"] = {0, H};
       },
       "unsupported_window_size"},
      {"width 3841", P,
       [](json& m) {
         m["video"]["size"] = {3841, H};
       },
       "unsupported_window_size"},
      {"height 2161", P,
       [](json& m) {
         m["video"]["size"] = {W, 2161};
       },
       "unsupported_window_size"},
      {"width near 2^64", P,
       [big](json& m) {
         m["video"]["size"] = {big, H};
       },
       "unsupported_window_size"},
      {"kind missing", P, [](json& m) { m["video"].erase("kind"); }, "invalid_kind"},
      {"kind number", P, [](json& m) { m["video"]["kind"] = 1; }, "invalid_kind"},
      {"copyRect null on full", F, [](json& m) { m["video"]["copyRect"] = nullptr; },
       "invalid_copy"},
      {"copyRect on a SHA-256 patch", S,
       [](json& m) { m["video"]["copyRect"] = {0, 0, 0, 0, 1, 1}; }, "invalid_copy"},
      {"copyRect null on a BLAKE3 patch", P, [](json& m) { m["video"]["copyRect"] = nullptr; },
       "invalid_copy"},
      {"blocks missing", P, [](json& m) { m["video"].erase("blocks"); }, "invalid_blocks"},
      {"blocks object", P, [](json& m) { m["video"]["blocks"] = json::object(); },
       "invalid_blocks"},
      {"full without base", F, [](json& m) { m["video"].erase("base"); }, "invalid_kind"},
      {"full with base", F, [](json& m) { m["video"]["base"] = 1; }, "invalid_kind"},
      {"full with two blocks", F,
       [](json& m) { m["video"]["blocks"].push_back(m["video"]["blocks"][0]); }, "invalid_kind"},
      {"full with no block", F, [](json& m) { m["video"]["blocks"] = json::array(); },
       "invalid_kind"},
      {"kind upper case", F, [](json& m) { m["video"]["kind"] = "FULL"; }, "invalid_kind"},
      {"patch base missing", P, [](json& m) { m["video"].erase("base"); }, "resync_required"},
      {"patch base wrong", P, [](json& m) { m["video"]["base"] = 0; }, "resync_required"},
      {"patch base -0", P, [](json& m) { m["video"]["base"] = -0.0; }, "resync_required"},
      {"patch skips a seq", P,
       [](json& m) {
         m["video"]["seq"] = 3;
         m["video"]["base"] = 1;
       },
       "resync_required"},
      {"patch of another size", P,
       [](json& m) {
         m["video"]["size"] = {W, H - 1};
       },
       "resync_required"},
      {"same with blocks", Same, [](json& m) { m["video"]["blocks"] = {1}; }, "invalid_blocks"},
      {"patch with 33 blocks", P,
       [](json& m) {
         json b = m["video"]["blocks"][0];
         m["video"]["blocks"] = json::array();
         for (int i = 0; i < 33; ++i) m["video"]["blocks"].push_back(b);
       },
       "invalid_blocks"},
      {"patch without blocks or copy", P, [](json& m) { m["video"]["blocks"] = json::array(); },
       "invalid_blocks"},
      {"window without controls", P,
       [](json& m) {
         m["window"] = {{"rect", {0, 0, W, H}}, {"xid", 1}, {"title", "t"}};
       },
       "missing_metadata"},
      {"window with delta", F, [](json& m) { m["control_delta"] = json::object(); },
       "missing_metadata"},
      {"window with 513 controls", F,
       [](json& m) {
         m["controls"] = json::array();
         for (int i = 0; i < 513; ++i) m["controls"].push_back(i);
       },
       "missing_metadata"},
      {"window with controls not a list", F, [](json& m) { m["controls"] = json::object(); },
       "missing_metadata"},
      {"controls without window", P, [](json& m) { m["controls"] = json::array(); },
       "missing_metadata"},
      {"full without window", F,
       [](json& m) {
         m.erase("window");
         m.erase("controls");
       },
       "missing_metadata"},
      {"full with a delta only", F,
       [](json& m) {
         m.erase("window");
         m.erase("controls");
         m["control_delta"] = json::object();
       },
       "missing_metadata"},
      {"delta on another base", P,
       [](json& m) {
         m["control_delta"] = {
             {"base", 0}, {"upserts", json::array()}, {"removals", json::array()}};
       },
       "resync_required"},
      {"delta broken", P,
       [](json& m) {
         m["control_delta"] = {{"base", 1}, {"upserts", 1}, {"removals", json::array()}};
       },
       "invalid_control_delta"},
      {"rect of three", F,
       [](json& m) {
         m["window"]["rect"] = {0, 0, W};
       },
       "invalid_window"},
      {"rect missing", F, [](json& m) { m["window"].erase("rect"); }, "invalid_window"},
      {"window not an object", F, [](json& m) { m["window"] = 5; }, "invalid_window"},
      {"rect negative width", F,
       [](json& m) {
         m["window"]["rect"] = {0, 0, -16, H};
       },
       "invalid_dimension"},
      {"rect other width", F,
       [](json& m) {
         m["window"]["rect"] = {0, 0, W + 1, H};
       },
       "invalid_window"},
      {"rect fractional height", F,
       [](json& m) {
         m["window"]["rect"] = {0, 0, W, 1.5};
       },
       "invalid_dimension"},
      {"rect one row more", F,
       [](json& m) {
         m["window"]["rect"] = {0, 0, W, H + 1};
       },
       "invalid_window"},
      {"xid text", F, [](json& m) { m["window"]["xid"] = "1"; }, "invalid_window"},
      {"xid negative", F, [](json& m) { m["window"]["xid"] = -1; }, "invalid_window"},
      {"title missing", F, [](json& m) { m["window"].erase("title"); }, "invalid_window"},
      {"title number", F, [](json& m) { m["window"]["title"] = 3; }, "invalid_window"},
      {"no digest", P, [](json& m) { m["video"].erase("blake3"); }, "missing_digest"},
      {"digest not a text", S, [](json& m) { m["video"]["sha256"] = 5; }, "missing_digest"},
      {"same, digest in upper case", Same,
       [](json& m) {
         std::string d = m["video"]["blake3"];
         for (char& c : d) c = static_cast<char>(std::toupper(c));
         m["video"]["blake3"] = d;
       },
       "corrupt_frame"},
      {"patch, wrong digest", P, [](json& m) { m["video"]["blake3"] = std::string(64, '0'); },
       "corrupt_frame"},
      {"SHA-256 patch, wrong digest", S,
       [](json& m) { m["video"]["sha256"] = std::string(64, 'a'); }, "corrupt_frame"},
      {"full, wrong digest", F, [](json& m) { m["video"]["blake3"] = std::string(64, 'f'); },
       "corrupt_frame"},
      {"patch, LZ4 block as PNG digest", P,
       [](json& m) {
         m["video"]["sha256"] = m["video"]["blake3"];
         m["video"].erase("blake3");
       },
       "invalid_block"},
      {"patch block broken", P, [](json& m) { m["video"]["blocks"][0][4] = "AAAA"; },
       "invalid_block"},
      {"full block not Base64", F, [](json& m) { m["video"]["blocks"][0][2] = "A"; },
       "invalid_base64"},
  };
  const fixture::Snapshot before(dec);
  for (const Case& c : cases) {
    json m = c.base(*this);
    c.mutate(m);
    decoder::Frame frame;
    EXPECT_EQ(std::string(decoder::code(dec.decode_frame(fixture::line(m), true, frame))), c.code)
        << c.name;
    EXPECT_TRUE(fixture::Snapshot(dec) == before) << c.name;
  }
  // After all of them a patch on the last accepted frame is still accepted.
  standin::Rect r{0, 0, W, 1};
  Picture next = enc.picture();
  next.scribble(r, 3);
  EXPECT_EQ(fixture::feed(dec, enc, enc.patch_lz4(next, std::span(&r, 1))), "");
  EXPECT_EQ(dec.pixels(), enc.picture().rgba());
}

TEST_F(DecoderChecks, AcceptedCorners) {
  // seq 2^53 - 1 on a full frame, 3840 × 2160 is within the limits (checked on a small
  // frame's size rule only, as a table of sizes below).
  json m = full();
  m["video"]["seq"] = 9007199254740991ull;
  EXPECT_EQ(decode_text(fixture::line(m)), "");
  EXPECT_EQ(dec.seq(), 9007199254740991ull);

  // A patch with none of window, controls and delta reuses the stored ones; a window at a
  // negative position is fine.
  decoder::Decoder d2;
  standin::FrameEncoder e2;
  standin::Built b = e2.full(Picture::screen(W, H, 5));
  b.message["window"]["rect"] = {-40, -7, W, H};
  ASSERT_EQ(fixture::feed(d2, e2, b), "");
  Picture next = e2.picture();
  const standin::Rect r{0, 0, 2, 2};
  next.scribble(r, 1);
  decoder::Frame frame;
  ASSERT_EQ(d2.decode(fixture::line(e2.patch_lz4(next, std::span(&r, 1)).message), frame),
            decoder::Error::none);
  EXPECT_EQ((*frame.window)["rect"][0], -40);
  EXPECT_EQ(frame.title, "Synthetic window");
  EXPECT_EQ(frame.kind, "patch");
}

TEST_F(DecoderChecks, ResetForgetsEverything) {
  dec.reset();
  EXPECT_EQ(decode_text(fixture::line(same())), "resync_required");
  EXPECT_EQ(dec.seq(), 0u);
  EXPECT_TRUE(dec.pixels().empty());
  EXPECT_TRUE(dec.window().is_null());
  // Metadata reuse on a fresh decoder: a full frame must bring window and controls.
  json m = full();
  m.erase("window");
  m.erase("controls");
  EXPECT_EQ(decode_text(fixture::line(m)), "missing_metadata");
}

}  // namespace
