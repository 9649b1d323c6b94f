#include <gtest/gtest.h>

#include <string>

#include "base64/base64.h"
#include "decoder/side_data.h"
#include "inflate/zlib_stream.h"
#include "json/writer.h"
#include "standin/frame_encoder.h"

namespace {

using Json = nlohmann::json;

struct Read {
  decoder::Frame frame;
  std::optional<std::string> lane;
};

Read read(const Json& message, bool keep_pixels = false) {
  const std::string text = json::write(message);
  json::Reader reader;
  json::Element root;
  EXPECT_TRUE(reader.read(text, root));
  Read r;
  decoder::read_side_data(json::Node(root), keep_pixels, r.frame, r.lane);
  return r;
}

const std::string kLane(64, 'a');

TEST(SideData, FlagsAndTexts) {
  const Json granted = {{"desktop", true}, {"control", true}, {"instant", true}};
  auto with = [&](Json extra) {
    Json m = granted;
    m.update(extra);
    return m;
  };
  EXPECT_FALSE(
      read(with({{"clipboard", true}, {"control", false}, {"inputOk", true}, {"clipText", "x"}}))
          .frame.clip_text);
  EXPECT_FALSE(read(with({{"clipboard", true}, {"control", false}})).frame.clipboard);
  EXPECT_EQ(read(with({{"clipboard", true}, {"inputOk", true}, {"clipText", ""}})).frame.clip_text,
            "");
  EXPECT_FALSE(
      read(with({{"clipboard", true}, {"inputOk", false}, {"clipText", "x"}})).frame.clip_text);
  EXPECT_FALSE(read(with({{"copyOut", true}, {"copied", ""}})).frame.copied);
  EXPECT_EQ(
      read(with({{"copyOut", true}, {"copied", std::string(2048, 'x')}})).frame.copied->size(),
      2048u);
  EXPECT_FALSE(read(with({{"copyOut", true}, {"copied", std::string(2049, 'x')}})).frame.copied);
  EXPECT_FALSE(read(with({{"copyOut", true}, {"copied", std::string("a\0b", 3)}})).frame.copied);
  EXPECT_FALSE(read({{"copyOut", true}, {"control", true}, {"copied", "x"}}).frame.copy_out);
  EXPECT_TRUE(read(with({{"soundModes", true}})).frame.sound_modes);
  EXPECT_FALSE(read({{"soundModes", true}}).frame.sound_modes);
  EXPECT_FALSE(read({{"desktop", 1}}).frame.desktop);
  EXPECT_EQ(read({{"inputOk", "yes"}}).frame.input_ok, std::nullopt);
  EXPECT_EQ(read({{"inputOk", false}}).frame.input_ok, false);
  EXPECT_TRUE(read({{"ime", true}}).frame.ime);
}

TEST(SideData, LaneToken) {
  const Json granted = {{"desktop", true}, {"control", true}, {"instant", true}};
  auto lane = [&](Json extra, bool keep_pixels = false) {
    Json m = granted;
    m.update(extra);
    return read(m, keep_pixels).lane;
  };
  EXPECT_EQ(lane({{"inputLane", kLane}}), kLane);
  EXPECT_FALSE(lane({{"inputLane", kLane}}, true));  // never in agent mode
  EXPECT_FALSE(lane({{"inputLane", std::string(63, 'a')}}));
  EXPECT_FALSE(lane({{"inputLane", "A" + std::string(63, 'a')}}));
  EXPECT_FALSE(lane({{"inputLane", kLane}, {"instant", false}}));
}

TEST(SideData, CursorAndDisplayModes) {
  const std::string data(49152, 'A');
  EXPECT_EQ(read({{"cursor", {32, 32, 1, 1, "AAAA"}}}).frame.cursor, Json({32, 32, 1, 1, "AAAA"}));
  EXPECT_EQ(read({{"cursor", {96, 96, 96, 96, data}}}).frame.cursor[4], data);
  EXPECT_TRUE(read({{"cursor", {97, 32, 1, 1, "AAAA"}}}).frame.cursor.is_null());
  EXPECT_TRUE(read({{"cursor", {32, 32, 1, 1, data + "A"}}}).frame.cursor.is_null());
  EXPECT_TRUE(read({{"cursor", {32, 32, 1, 1}}}).frame.cursor.is_null());
  EXPECT_EQ(read({{"cursor", Json::array()}}).frame.cursor, Json::array());
  EXPECT_TRUE(read(Json::object()).frame.cursor.is_null());

  Json modes = Json::array();
  for (int i = 0; i < 64; ++i) modes.push_back({{"w", i}});
  EXPECT_EQ(read({{"desktop", true}, {"displayModes", {{"modes", modes}, {"x", 1}}}})
                .frame.display_modes["x"],
            1);
  modes.push_back({{"w", 64}});
  EXPECT_TRUE(read({{"desktop", true}, {"displayModes", {{"modes", modes}}}})
                  .frame.display_modes.is_null());
  EXPECT_TRUE(read({{"displayModes", {{"modes", Json::array()}}}}).frame.display_modes.is_null());
}

std::vector<std::uint8_t> samples_of(std::initializer_list<std::int16_t> v) {
  std::vector<std::uint8_t> out;
  for (std::int16_t s : v) {
    const auto u = static_cast<std::uint16_t>(s);
    out.push_back(static_cast<std::uint8_t>(u & 0xFF));
    out.push_back(static_cast<std::uint8_t>(u >> 8));
  }
  return out;
}

std::string delta_text(const std::vector<std::uint8_t>& raw) {
  return base64::encode(zlib_stream::deflate(raw));
}

TEST(SideData, Audio) {
  using standin::FrameEncoder;
  auto pcm = [](Json extra) {
    Json m = {{"desktop", true}};
    m.update(extra);
    return read(m).frame.pcm;
  };
  EXPECT_EQ(pcm({{"audio", "AAA="}}), samples_of({0}));
  EXPECT_EQ(pcm({{"audio", ""}}), std::vector<std::uint8_t>{});
  EXPECT_FALSE(pcm({{"audio", "AA=="}}));  // an odd number of bytes
  EXPECT_FALSE(pcm({{"audio", std::string(7684, 'A')}}));
  EXPECT_EQ(pcm({{"audio", std::string(7680, 'A')}})->size(), 5760u);
  EXPECT_FALSE(read({{"audio", "AAA="}}).frame.pcm);  // not a desktop frame

  const std::int16_t sent[] = {5, -7, 32767, -32768};
  EXPECT_EQ(pcm({{"audioDelta", FrameEncoder::audio_delta_text(std::span(sent))}}),
            samples_of({5, -7, 32767, -32768}));
  EXPECT_EQ(pcm({{"audio", FrameEncoder::audio_text(std::span(sent))}}),
            samples_of({5, -7, 32767, -32768}));
  EXPECT_EQ(pcm({{"audioDelta", delta_text(samples_of({1, 1, 1}))}}), samples_of({1, 2, 3}));
  EXPECT_EQ(pcm({{"audioDelta", delta_text(samples_of({32767, 1}))}}), samples_of({32767, -32768}));
  EXPECT_FALSE(pcm({{"audioDelta", delta_text(std::vector<std::uint8_t>(5762, 0))}}));
  EXPECT_EQ(pcm({{"audioDelta", delta_text(std::vector<std::uint8_t>(5760, 0))}})->size(), 5760u);
  EXPECT_FALSE(pcm({{"audioDelta", delta_text({})}}));
  EXPECT_FALSE(pcm({{"audioDelta", delta_text({1, 2, 3})}}));
  EXPECT_FALSE(pcm({{"audioDelta", "AAAA"}}));
  EXPECT_FALSE(pcm({{"audio", "AAA="}, {"audioDelta", delta_text(samples_of({1}))}}));
}

}  // namespace
