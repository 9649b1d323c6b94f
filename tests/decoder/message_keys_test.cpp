// A frame message cut down to the decoder's keys decodes to the same frame as the whole
// message: the list names every key the decoder reads.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "decoder/message_keys.h"
#include "decoder/metadata.h"
#include "decoder_fixture.h"
#include "json/member_scan.h"

namespace {

using Json = nlohmann::json;

TEST(MessageKeys, NameEveryKeyTheDecoderReads) {
  standin::FrameEncoder enc;
  Json message = enc.full(standin::Picture::screen(16, 8, 2)).message;
  Json modes = Json::array({{{"w", 1}}});
  message.update({{"desktop", true},
                  {"control", true},
                  {"instant", true},
                  {"ime", true},
                  {"clipboard", true},
                  {"copyOut", true},
                  {"soundModes", true},
                  {"inputOk", true},
                  {"copied", "c"},
                  {"clipText", "t"},
                  {"cursor", {32, 32, 1, 1, "AAAA"}},
                  {"displayModes", {{"modes", modes}}},
                  {"audio", "AAA="},
                  {"unread", {1, 2}}});
  for (const bool keep_pixels : {true, false}) {
    if (!keep_pixels) message["inputLane"] = std::string(64, 'a');
    std::string whole = json::write(message);
    std::string cut = whole;
    std::vector<json::MemberText> found(decoder::kMessageKeys.size());
    ASSERT_EQ(json::scan_members(cut, decoder::kMessageKeys, found), json::Scan::object);
    ASSERT_EQ(cut.find("unread"), std::string::npos);

    decoder::Decoder a, b;
    decoder::Frame fa, fb;
    ASSERT_EQ(a.decode_frame(whole, keep_pixels, fa), decoder::Error::none);
    ASSERT_EQ(b.decode_frame(cut, keep_pixels, fb), decoder::Error::none);
    std::string ma, mb;
    decoder::write_metadata(fa, a.input_lane(), ma);
    decoder::write_metadata(fb, b.input_lane(), mb);
    EXPECT_EQ(ma, mb);
    EXPECT_EQ(fa.pcm, fb.pcm);
    ASSERT_TRUE(fa.pcm.has_value());
    EXPECT_EQ(fa.pixels, fb.pixels);
  }
}

}  // namespace
