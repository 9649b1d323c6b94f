// The changes of accepted frames read back from their messages: every block kind and the
// copy rectangle, and a refusal (a whole copy) for every message that is not a readable
// patch; the pending list of one image.
#include "app/viewer/frame_damage.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "json/writer.h"
#include "standin/frame_encoder.h"

namespace {

using Json = nlohmann::json;
using standin::Built;
using standin::CopyRect;
using standin::FrameEncoder;
using standin::Picture;
using standin::Rect;
using viewer::ChangedRect;

constexpr std::uint32_t W = 40, H = 30;

// An encoder that has sent a full frame.
FrameEncoder started() {
  FrameEncoder enc;
  enc.accept(enc.full(Picture::screen(W, H, 5)));
  return enc;
}

Built lz4Patch(const std::vector<Rect>& rects, std::optional<CopyRect> copy = std::nullopt) {
  FrameEncoder enc = started();
  Picture next = enc.picture();
  for (const Rect& r : rects) next.scribble(r, 9);
  return enc.patch_lz4(next, rects, copy);
}

Built pngPatch(const std::vector<Rect>& rects) {
  FrameEncoder enc = started();
  Picture next = enc.picture();
  for (const Rect& r : rects) next.scribble(r, 9);
  return enc.patch_png(next, rects);
}

std::vector<ChangedRect> read(const Json& message, bool& ok, std::uint32_t w = W,
                              std::uint32_t h = H) {
  viewer::FrameDamageReader reader;
  std::vector<ChangedRect> out;
  ok = reader.read(json::write(message), w, h, out);
  return out;
}

TEST(FrameDamage, ReadsEveryBlockKindAndTheCopyRectangle) {
  struct Case {
    const char* name;
    Built built;
    std::vector<ChangedRect> expected;
  };
  const Case cases[] = {
      {"lz4 blocks", lz4Patch({{1, 2, 3, 4}, {30, 20, 10, 10}}), {{1, 2, 3, 4}, {30, 20, 10, 10}}},
      {"lz4 blocks and a copy, the copy last",
       lz4Patch({{0, 0, 5, 5}}, CopyRect{10, 10, 12, 11, 8, 6}),
       {{0, 0, 5, 5}, {12, 11, 8, 6}}},
      {"a copy alone", lz4Patch({}, CopyRect{0, 0, 20, 15, 20, 15}), {{20, 15, 20, 15}}},
      {"png blocks: the size from the header",
       pngPatch({{2, 3, 17, 9}, {0, 29, 40, 1}}),
       {{2, 3, 17, 9}, {0, 29, 40, 1}}},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(c.built.ok) << c.name;
    bool ok = false;
    EXPECT_EQ(read(c.built.message, ok), c.expected) << c.name;
    EXPECT_TRUE(ok) << c.name;
  }
}

// Character `at` of the text `value` replaced by `c`.
void spoil(Json& value, std::size_t at, char c) {
  std::string text = value.get<std::string>();
  text[at] = text[at] == c ? 'B' : c;
  value = text;
}

TEST(FrameDamage, AnythingElseMeansEverything) {
  using Edit = std::function<void(Json&)>;
  struct Case {
    const char* name;
    Built built;
    Edit edit;
  };
  FrameEncoder enc = started();
  const Built lz4 = lz4Patch({{1, 1, 4, 4}});
  const Built png = pngPatch({{1, 1, 4, 4}});
  const auto video = [](Json& m) -> Json& { return m["video"]; };
  const Case cases[] = {
      {"full", enc.full(Picture::screen(W, H, 6)), {}},
      {"same", enc.same(), {}},
      {"kind not a text", lz4, [&](Json& m) { video(m)["kind"] = 1; }},
      {"size of another picture", lz4,
       [&](Json& m) {
         video(m)["size"] = {W, H + 1};
       }},
      {"size of three", lz4,
       [&](Json& m) {
         video(m)["size"] = {W, H, 1};
       }},
      {"no digest", lz4, [&](Json& m) { video(m).erase("blake3"); }},
      {"blocks missing", lz4, [&](Json& m) { video(m).erase("blocks"); }},
      {"lz4 block of four", lz4, [&](Json& m) { video(m)["blocks"][0].erase(4); }},
      {"png block under blake3", lz4,
       [&](Json& m) {
         video(m)["blocks"][0] = {1, 1, "x"};
       }},
      {"lz4 block under sha256", png,
       [&](Json& m) {
         video(m)["blocks"][0] = {1, 1, 4, 4, "AAAA"};
       }},
      {"negative x", lz4, [&](Json& m) { video(m)["blocks"][0][0] = -1; }},
      {"x past the edge", lz4, [&](Json& m) { video(m)["blocks"][0][0] = W - 3; }},
      {"zero height", lz4, [&](Json& m) { video(m)["blocks"][0][3] = 0; }},
      {"huge width", lz4, [&](Json& m) { video(m)["blocks"][0][2] = 1ull << 40; }},
      {"png not a text", png, [&](Json& m) { video(m)["blocks"][0][2] = 5; }},
      {"png text short", png, [&](Json& m) { video(m)["blocks"][0][2] = "iVBORw0KGgo="; }},
      {"png text not base64", png, [&](Json& m) { spoil(video(m)["blocks"][0][2], 3, '*'); }},
      // Characters 16 to 19 hold the bytes "IHD".
      {"png without its header chunk first", png,
       [&](Json& m) { spoil(video(m)["blocks"][0][2], 16, 'A'); }},
      {"png wider than the picture", pngPatch({{0, 0, 40, 2}}),
       [&](Json& m) { video(m)["blocks"][0][0] = 1; }},
      {"copy under sha256", png, [&](Json& m) { video(m)["copyRect"] = {0, 0, 1, 1, 2, 2}; }},
      {"copy null", lz4, [&](Json& m) { video(m)["copyRect"] = nullptr; }},
      {"copy of five", lz4,
       [&](Json& m) {
         video(m)["copyRect"] = {0, 0, 1, 1, 2};
       }},
      {"copy past the edge", lz4, [&](Json& m) { video(m)["copyRect"] = {0, 0, 39, 0, 2, 2}; }},
      {"nothing painted", lz4, [&](Json& m) { video(m)["blocks"] = Json::array(); }},
  };
  for (const Case& c : cases) {
    Json message = c.built.message;
    if (c.edit) c.edit(message);
    bool ok = true;
    read(message, ok);
    EXPECT_FALSE(ok) << c.name;
  }
  viewer::FrameDamageReader reader;
  std::vector<ChangedRect> out;
  EXPECT_FALSE(reader.read("{\"video\":", W, H, out));
  EXPECT_FALSE(reader.read("", W, H, out));
  // The reader stays usable after a refusal.
  EXPECT_TRUE(reader.read(json::write(lz4.message), W, H, out));
  EXPECT_EQ(out, (std::vector<ChangedRect>{{1, 1, 4, 4}}));
}

TEST(FrameDamage, DuplicateKeysReadAsTheDecoderReadsThem) {
  // The last "blocks" wins, as it does for the decoder that accepted the message.
  const Built built = lz4Patch({{1, 1, 4, 4}});
  std::string text = json::write(built.message);
  const std::string video = "\"video\":{";
  text.insert(text.find(video) + video.size(), "\"blocks\":[[0,0,1,1,\"AAAA\"]],");
  viewer::FrameDamageReader reader;
  std::vector<ChangedRect> out;
  ASSERT_TRUE(reader.read(text, W, H, out));
  EXPECT_EQ(out, (std::vector<ChangedRect>{{1, 1, 4, 4}}));
}

TEST(PendingChanges, CollectsUntilClearedAndFallsBackToEverything) {
  viewer::PendingChanges pending;
  EXPECT_TRUE(pending.everything()) << "a new image knows nothing";
  const std::vector<ChangedRect> two = {{0, 0, 2, 3}, {5, 5, 1, 1}};
  pending.add(two);
  EXPECT_TRUE(pending.everything() && pending.rects().empty());
  pending.clear();
  EXPECT_FALSE(pending.everything());
  EXPECT_EQ(pending.area(), 0u);
  pending.add(two);
  pending.add(two);
  EXPECT_EQ(pending.rects().size(), 4u);
  EXPECT_EQ(pending.area(), 14u);
  pending.addEverything();
  EXPECT_TRUE(pending.everything() && pending.rects().empty());

  pending.clear();
  const std::vector<ChangedRect> many(viewer::PendingChanges::kMaxRects, ChangedRect{0, 0, 1, 1});
  pending.add(many);
  EXPECT_FALSE(pending.everything());
  pending.add(std::vector<ChangedRect>{{0, 0, 1, 1}});
  EXPECT_TRUE(pending.everything()) << "past the limit";
}

}  // namespace
