// Frame messages written for a viewer, read back by the decoder: every picture arrives
// pixel for pixel, as a full frame, a patch of its changed tiles or a same frame.
#include "host/frame_writer.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "decoder/decoder.h"

namespace {

using host::FrameKind;

struct Screen {
  std::uint32_t width;
  std::uint32_t height;
  std::vector<std::uint8_t> rgb;
  Screen(std::uint32_t w, std::uint32_t h) : width(w), height(h), rgb(std::size_t{w} * h * 3) {
    for (std::size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<std::uint8_t>(i * 31 / 7);
  }
  void paint(std::uint32_t x, std::uint32_t y, std::uint32_t w, std::uint32_t h, std::uint8_t v) {
    for (std::uint32_t r = y; r < y + h; ++r) {
      for (std::uint32_t c = x; c < x + w; ++c) {
        std::uint8_t* p = &rgb[(std::size_t{r} * width + c) * 3];
        p[0] = v;
        p[1] = static_cast<std::uint8_t>(v ^ c);
        p[2] = static_cast<std::uint8_t>(v + r);
      }
    }
  }
  host::RgbPicture picture() const { return {rgb, width, height}; }
};

class FrameWriterTest : public ::testing::Test {
 protected:
  // Writes the next message for the decoder's current base and decodes it.
  FrameKind send(const Screen& screen, bool full = false) {
    return send(screen.picture(), screen, full);
  }

  // With what the source says of the picture (its version, what changed since which).
  FrameKind send(const host::RgbPicture& picture, const Screen& screen, bool full = false) {
    const std::optional<std::uint64_t> base =
        decoder.seq() == 0 ? std::nullopt : std::optional<std::uint64_t>(decoder.seq());
    std::string message;
    const auto kind = writer.write(picture, base, side, message, full);
    EXPECT_TRUE(kind.has_value());
    decoder::Frame frame;
    EXPECT_EQ(decoder.decode_frame(message, false, frame), decoder::Error::none)
        << message.substr(0, 200);
    EXPECT_EQ(decoder.canvas(), screen.rgb);
    EXPECT_EQ(frame.title, side.title);
    return kind.value_or(FrameKind::full);
  }

  host::FrameWriter writer;
  decoder::Decoder decoder;
  host::FrameSide side{7, "Schreibtisch \"1\"", 5, -3, "[]", {}};
};

TEST_F(FrameWriterTest, FullPatchSameAndBackToFull) {
  Screen screen(300, 200);
  EXPECT_EQ(send(screen), FrameKind::full);
  EXPECT_EQ(send(screen), FrameKind::same);
  screen.paint(10, 20, 30, 40, 200);
  screen.paint(250, 150, 50, 50, 9);
  EXPECT_EQ(send(screen), FrameKind::patch);
  EXPECT_EQ(writer.damage().size(), 2u);
  std::mt19937 random(3);
  for (int i = 0; i < 20; ++i) {  // many small changes, all within 32 rectangles
    screen.paint(static_cast<std::uint32_t>(random() % 290),
                 static_cast<std::uint32_t>(random() % 190), 5, 5, static_cast<std::uint8_t>(i));
  }
  EXPECT_EQ(send(screen), FrameKind::patch);
  EXPECT_LE(writer.damage().size(), host::kMaxPatchRects);
  EXPECT_EQ(send(screen, /*full=*/true), FrameKind::full);

  // The viewer lost its picture: the next frame is full, with a higher seq.
  const std::uint64_t seq = writer.seq();
  decoder.reset();
  EXPECT_EQ(send(screen), FrameKind::full);
  EXPECT_GT(writer.seq(), seq);

  Screen bigger(320, 200);
  EXPECT_EQ(send(bigger), FrameKind::full);
}

TEST_F(FrameWriterTest, ComparesOnlyTheTilesTheSourceMarked) {
  Screen screen(300, 200);
  host::RgbPicture picture = screen.picture();
  picture.version = 1;
  EXPECT_EQ(send(picture, screen), FrameKind::full);
  std::vector<std::uint8_t> tiles(host::tileCount(300, 200), 0);
  picture.changedTiles = &tiles;
  picture.since = 1;
  picture.version = 2;
  EXPECT_EQ(send(picture, screen), FrameKind::same);  // nothing marked, nothing compared
  screen.paint(70, 70, 20, 10, 33);                   // tile (1, 1)
  tiles[5 + 1] = 1;
  picture.since = 2;
  picture.version = 3;
  EXPECT_EQ(send(picture, screen), FrameKind::patch);
  ASSERT_EQ(writer.damage().size(), 1u);
  EXPECT_EQ(writer.damage()[0], (host::TileRect{70, 70, 20, 10}));
  // Marks against another picture than the one last written are not trusted.
  screen.paint(200, 10, 5, 5, 77);  // tile (3, 0), not marked
  picture.since = 2;
  picture.version = 4;
  EXPECT_EQ(send(picture, screen), FrameKind::patch);
  EXPECT_EQ(writer.damage()[0], (host::TileRect{200, 10, 5, 5}));
}

TEST_F(FrameWriterTest, RefusesUnusablePictures) {
  std::string out = "stale";
  std::vector<std::uint8_t> rgb(30);
  EXPECT_FALSE(writer.write({rgb, 0, 10}, std::nullopt, {}, out));
  EXPECT_TRUE(out.empty());
  EXPECT_FALSE(writer.write({rgb, 3, 3}, std::nullopt, {}, out));  // 27 bytes needed
  std::vector<std::uint8_t> wide(std::size_t{3841} * 3);
  EXPECT_FALSE(writer.write({wide, 3841, 1}, std::nullopt, {}, out));
  EXPECT_EQ(writer.seq(), 0u);
}

}  // namespace
