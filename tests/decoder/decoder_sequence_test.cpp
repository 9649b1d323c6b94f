// Long mixed frame sequences compared pixel for pixel with the sender's reference picture,
// the rows outside each frame's damage included.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "decoder_fixture.h"

namespace {

using standin::CopyRect;
using standin::DigestKind;
using standin::Picture;
using standin::Rect;

class Sequence {
 public:
  explicit Sequence(std::uint32_t seed) : rng_(seed) {}

  std::uint32_t below(std::uint32_t n) {
    return std::uniform_int_distribution<std::uint32_t>(0, n - 1)(rng_);
  }

  Rect rect(std::uint32_t W, std::uint32_t H) {
    const std::uint32_t w = 1 + below(std::max(1u, W / 3)), h = 1 + below(std::max(1u, H / 3));
    return {below(W - w + 1), below(H - h + 1), w, h};
  }
  std::vector<Rect> rects(std::uint32_t W, std::uint32_t H) {
    std::vector<Rect> out(1 + below(4));
    for (Rect& r : out) r = rect(W, H);
    return out;
  }
  // A move that often overlaps its own source.
  CopyRect copy(std::uint32_t W, std::uint32_t H) {
    const std::uint32_t w = 1 + below(W - 1), h = 1 + below(H - 1);
    return {below(W - w + 1), below(H - h + 1), below(W - w + 1), below(H - h + 1), w, h};
  }

 private:
  std::mt19937 rng_;
};

void expect_shows(const decoder::Decoder& d, const standin::FrameEncoder& enc,
                  const decoder::Frame& frame, int step) {
  const Picture& p = enc.picture();
  ASSERT_EQ(d.canvas(), p.rgb) << "step " << step;
  ASSERT_EQ(d.pixels(), p.rgba()) << "step " << step;
  ASSERT_EQ(frame.pixels, d.pixels()) << "step " << step;
  ASSERT_TRUE(d.spare().empty() || d.spare() == d.canvas()) << "step " << step;
  ASSERT_EQ(frame.seq, enc.seq());
}

TEST(DecoderSequence, MixedFramesMatchTheReference) {
  // Small pictures, and pictures of several BLAKE3 subtrees (whose kept values a patch
  // reuses outside its damage).
  for (std::uint32_t seed : {1u, 2u, 3u, 4u}) {
    Sequence s(seed);
    standin::FrameEncoder enc;
    enc.set_controls(nlohmann::json::array({{{"id", "a"}}, {{"id", "b"}}}));
    decoder::Decoder d;
    const bool large = seed == 4;
    std::uint32_t W = large ? 400 : 37, H = large ? 300 : 23;
    std::uint32_t content = seed * 1000;
    for (int step = 0; step < 120; ++step) {
      standin::Built built;
      bool broken = false;
      const std::uint32_t op = step == 0 ? 0 : s.below(10);
      Picture next = enc.picture();
      std::vector<Rect> rects = step == 0 ? std::vector<Rect>{} : s.rects(W, H);
      for (const Rect& r : rects) next.scribble(r, ++content);
      switch (op) {
        case 0:  // full, sometimes of a new size
          if (step > 0 && s.below(3) == 0) {
            W = large ? 200 + s.below(400) : 8 + s.below(60);
            H = large ? 150 + s.below(200) : 4 + s.below(40);
          }
          built = enc.full(Picture::screen(W, H, ++content),
                           s.below(2) ? DigestKind::blake3 : DigestKind::sha256);
          break;
        case 1:
        case 2:
          built = enc.patch_png(next, rects);
          break;
        case 3:
          built = enc.patch_lz4(next, rects, s.copy(W, H));
          break;
        case 4:
          built = enc.patch_lz4(next, {}, s.copy(W, H));
          break;
        case 5:
          built = enc.same();
          break;
        case 6:  // refused in the middle: the next frames build on the last accepted one
          built = enc.patch_lz4(next, rects);
          built.message["video"]["blake3"] = std::string(64, '0');
          broken = true;
          break;
        default:
          built = enc.patch_lz4(next, rects);
          break;
      }
      decoder::Frame frame;
      const decoder::Error e = d.decode(fixture::line(built.message), frame);
      if (broken) {
        ASSERT_EQ(e, decoder::Error::corrupt_frame) << "step " << step;
        continue;
      }
      ASSERT_EQ(e, decoder::Error::none)
          << "step " << step << " op " << op << ": " << decoder::code(e);
      enc.accept(built);
      expect_shows(d, enc, frame, step);
    }
  }
}

TEST(DecoderSequence, SpareIsRestoredAfterARefusedBlake3Patch) {
  standin::FrameEncoder enc;
  decoder::Decoder d;
  ASSERT_EQ(fixture::feed(d, enc, enc.full(Picture::screen(40, 30, 1))), "");
  ASSERT_EQ(d.spare(), d.canvas());
  Picture next = enc.picture();
  const Rect r{3, 4, 10, 5};
  next.scribble(r, 7);
  standin::Built bad = enc.patch_lz4(next, std::span(&r, 1));
  bad.message["video"]["blake3"] = std::string(64, 'e');
  EXPECT_EQ(fixture::feed(d, enc, bad), "corrupt_frame");
  EXPECT_TRUE(d.spare().empty());  // the one trace a refusal may leave
  EXPECT_EQ(d.pixels(), enc.picture().rgba());
  ASSERT_EQ(fixture::feed(d, enc, enc.patch_lz4(next, std::span(&r, 1))), "");
  EXPECT_EQ(d.spare(), d.canvas());
  EXPECT_EQ(d.pixels(), enc.picture().rgba());
}

// Full frames reuse the buffers of earlier pictures (also across a reset): a refused one
// leaves canvas, spare and output as they were, and pictures of another size still come out
// whole.
TEST(DecoderSequence, FullFramesReuseBuffersAndARefusedOneChangesNothing) {
  standin::FrameEncoder enc;
  decoder::Decoder d;
  ASSERT_EQ(fixture::feed(d, enc, enc.full(Picture::screen(40, 30, 1))), "");
  Picture next = enc.picture();
  const Rect r{3, 4, 10, 5};
  next.scribble(r, 7);
  ASSERT_EQ(fixture::feed(d, enc, enc.patch_lz4(next, std::span(&r, 1))), "");
  const std::vector<std::uint8_t> canvas = d.canvas(), spare = d.spare(), pixels = d.pixels();
  standin::Built bad = enc.full(Picture::noise(40, 30, 2));
  bad.message["video"]["blake3"] = std::string(64, 'e');
  EXPECT_EQ(fixture::feed(d, enc, bad), "corrupt_frame");
  EXPECT_EQ(d.canvas(), canvas);
  EXPECT_EQ(d.spare(), spare);
  EXPECT_EQ(d.pixels(), pixels);
  ASSERT_EQ(fixture::feed(d, enc, enc.full(Picture::noise(40, 30, 3))), "");
  EXPECT_EQ(d.canvas(), enc.picture().rgb);
  EXPECT_EQ(d.spare(), d.canvas());
  EXPECT_EQ(d.pixels(), enc.picture().rgba());

  for (const auto& [w, h] : {std::pair{64u, 20u}, std::pair{40u, 30u}, std::pair{7u, 3u}}) {
    d.reset();
    EXPECT_TRUE(d.canvas().empty() && d.spare().empty() && d.pixels().empty());
    standin::FrameEncoder fresh;
    ASSERT_EQ(fixture::feed(d, fresh, fresh.full(Picture::screen(w, h, w))), "");
    EXPECT_EQ(d.canvas(), fresh.picture().rgb);
    EXPECT_EQ(d.pixels(), fresh.picture().rgba());
    ASSERT_EQ(
        fixture::feed(d, fresh, fresh.full(Picture::noise(w, h, h), standin::DigestKind::sha256)),
        "");
    EXPECT_TRUE(d.spare().empty());
    EXPECT_EQ(d.pixels(), fresh.picture().rgba());
  }
}

TEST(DecoderSequence, ControlDeltasAndReuseAcrossFrames) {
  standin::FrameEncoder enc;
  enc.set_controls(nlohmann::json::array({{{"id", "a"}, {"v", 1}}, {{"id", "b"}}}));
  decoder::Decoder d;
  ASSERT_EQ(fixture::feed(d, enc, enc.full(Picture::screen(20, 10, 1))), "");
  standin::Built b = enc.same();
  enc.add_control_delta(b, nlohmann::json::array({{{"id", "c"}}}), {"a"},
                        std::vector<std::string>{"c", "b"});
  decoder::Frame frame;
  ASSERT_EQ(d.decode(fixture::line(b.message), frame), decoder::Error::none);
  enc.accept(b);
  EXPECT_EQ(*frame.controls, nlohmann::json::parse(R"([{"id":"c"},{"id":"b"}])"));
  // The next frame without any of the three keys keeps that list.
  ASSERT_EQ(d.decode(fixture::line(enc.same().message), frame), decoder::Error::none);
  EXPECT_EQ(*frame.controls, nlohmann::json::parse(R"([{"id":"c"},{"id":"b"}])"));
}

TEST(DecoderSequence, LargestPictureIsAccepted) {
  standin::FrameEncoder enc;
  decoder::Decoder d;
  ASSERT_EQ(fixture::feed(d, enc, enc.full(Picture::screen(3840, 2160, 3))), "");
  Picture next = enc.picture();
  const Rect rects[] = {{3800, 2100, 40, 60}, {0, 0, 3840, 2}};
  for (const Rect& r : rects) next.scribble(r, 5);
  ASSERT_EQ(fixture::feed(d, enc, enc.patch_lz4(next, rects, CopyRect{0, 0, 1, 1, 3839, 2159})),
            "");
  EXPECT_EQ(d.pixels(), enc.picture().rgba());
}

}  // namespace
