// The kept picture of a captured area: a viewer's copy brought up to date from any of the
// last versions equals the picture exactly, names every tile that changed, and costs
// nothing when nothing changed.
#include "host/screen_picture.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr std::uint32_t kW = 200, kH = 130;  // 4 × 3 tiles, the last ones partial

// The screen as the server holds it (blue, green, red, unused) and as RGB.
struct Screen {
  std::vector<std::uint8_t> bgrx = std::vector<std::uint8_t>(std::size_t{kW} * kH * 4, 0);
  void paint(std::uint32_t x, std::uint32_t y, std::uint32_t w, std::uint32_t h, std::uint8_t v) {
    for (std::uint32_t r = y; r < y + h; ++r) {
      for (std::uint32_t c = x; c < x + w; ++c) {
        std::uint8_t* p = &bgrx[(std::size_t{r} * kW + c) * 4];
        p[0] = v;
        p[1] = static_cast<std::uint8_t>(c);
        p[2] = static_cast<std::uint8_t>(r + v);
        p[3] = 0;
      }
    }
  }
  std::vector<std::uint8_t> rgb() const {
    std::vector<std::uint8_t> out;
    for (std::size_t i = 0; i < bgrx.size(); i += 4) {
      out.insert(out.end(), {bgrx[i + 2], bgrx[i + 1], bgrx[i]});
    }
    return out;
  }
  // The pixels of `r` as a capture of it hands them in.
  std::vector<std::uint8_t> read(const host::TileRect& r) const {
    std::vector<std::uint8_t> out;
    for (std::uint32_t y = r.y; y < r.y + r.height; ++y) {
      const auto at = bgrx.begin() + static_cast<std::ptrdiff_t>((std::size_t{y} * kW + r.x) * 4);
      out.insert(out.end(), at, at + static_cast<std::ptrdiff_t>(r.width) * 4);
    }
    return out;
  }
};

void capture(host::ScreenPicture& picture, const Screen& screen, const host::TileRect& r) {
  picture.update(r, screen.read(r).data());
  picture.commit();
}

TEST(ScreenPicture, ViewersAtAnyRecentVersionGetThePictureAndItsChangedTiles) {
  Screen screen;
  screen.paint(0, 0, kW, kH, 10);
  host::ScreenPicture picture;
  picture.reset(kW, kH);
  capture(picture, screen, {0, 0, kW, kH});
  host::Captured early, late;
  picture.copyTo(early);
  EXPECT_FALSE(early.changeKnown);  // a first copy is whole
  EXPECT_EQ(early.rgb, screen.rgb());

  screen.paint(70, 10, 20, 20, 99);  // tile (1, 0)
  capture(picture, screen, {60, 0, 40, 40});
  picture.copyTo(late);
  screen.paint(199, 129, 1, 1, 5);  // tile (3, 2)
  capture(picture, screen, {190, 120, 10, 10});

  struct Case {
    host::Captured* viewer;
    std::vector<std::size_t> tiles;
  } const cases[] = {{&early, {1, 11}}, {&late, {11}}};
  for (const Case& c : cases) {
    const std::uint64_t before = c.viewer->version;
    picture.copyTo(*c.viewer);
    EXPECT_EQ(c.viewer->rgb, screen.rgb());
    EXPECT_EQ(c.viewer->since, before);
    EXPECT_EQ(c.viewer->version, picture.version());
    ASSERT_TRUE(c.viewer->changeKnown);
    std::vector<std::uint8_t> expected(12, 0);
    for (std::size_t t : c.tiles) expected[t] = 1;
    EXPECT_EQ(c.viewer->changedTiles, expected);
  }
}

TEST(ScreenPicture, EqualPixelsMakeNoNewVersion) {
  Screen screen;
  screen.paint(0, 0, kW, kH, 3);
  host::ScreenPicture picture;
  picture.reset(kW, kH);
  capture(picture, screen, {0, 0, kW, kH});
  const std::uint64_t version = picture.version();
  host::Captured viewer;
  picture.copyTo(viewer);
  capture(picture, screen, {0, 0, kW, kH});  // read again, nothing drawn
  EXPECT_EQ(picture.version(), version);
  picture.copyTo(viewer);
  EXPECT_TRUE(viewer.changeKnown);
  EXPECT_EQ(viewer.changedTiles, std::vector<std::uint8_t>(12, 0));
}

TEST(ScreenPicture, AViewerBeyondTheKeptVersionsOrOfAnotherSizeGetsItWhole) {
  Screen screen;
  host::ScreenPicture picture;
  picture.reset(kW, kH);
  capture(picture, screen, {0, 0, kW, kH});
  host::Captured old;
  picture.copyTo(old);
  for (int i = 1; i <= 40; ++i) {
    screen.paint(0, 0, 8, 8, static_cast<std::uint8_t>(i));
    capture(picture, screen, {0, 0, 8, 8});
  }
  picture.copyTo(old);
  EXPECT_FALSE(old.changeKnown);
  EXPECT_EQ(old.rgb, screen.rgb());

  host::Captured viewer;
  picture.copyTo(viewer);
  picture.reset(kW, kH - 1);
  Screen smaller;
  smaller.bgrx.resize(std::size_t{kW} * (kH - 1) * 4);
  picture.update({0, 0, kW, kH - 1}, smaller.bgrx.data());
  picture.commit();
  picture.copyTo(viewer);
  EXPECT_FALSE(viewer.changeKnown);
  EXPECT_EQ(viewer.height, kH - 1u);
  EXPECT_EQ(viewer.rgb.size(), std::size_t{kW} * (kH - 1) * 3);
}

}  // namespace
