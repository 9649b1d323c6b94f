// The images the client hands out, end to end through liborvix_web.so against a scripted
// host: a chain of full, patch (LZ4, copy rectangle, PNG), same, resized and reset frames
// gives the exact picture every time, copies only what changed when the images are free,
// and never writes an image the caller still holds.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

#include "app/net/test_hosts.h"
#include "app/viewer/client.h"
#include "app/viewer/image_bytes.h"
#include "frames.h"
#include "json/writer.h"
#include "standin/frame_encoder.h"

namespace {

using standin::Built;
using standin::CopyRect;
using standin::FrameEncoder;
using standin::Picture;
using standin::Rect;
using testhost::Conn;
using testhost::Replies;
using viewer::OrvixClient;

// Answers every request line with the next queued reply.
testhost::Script answering(Replies& replies) {
  return [&replies](Conn& c) {
    while (c.readLine()) {
      auto reply = replies.next();
      if (!reply) return;
      c.write(*reply);
    }
  };
}

// Frame lines from one encoder; each is taken as accepted.
class Lines {
 public:
  std::string full(const Picture& picture) { return take(enc_.full(picture)); }
  std::string patch(std::vector<Rect> rects, std::optional<CopyRect> copy = std::nullopt) {
    return take(enc_.patch_lz4(scribbled(rects), rects, copy));
  }
  std::string png(std::vector<Rect> rects) { return take(enc_.patch_png(scribbled(rects), rects)); }
  std::string same() { return take(enc_.same()); }
  const Picture& picture() const { return enc_.picture(); }

 private:
  Picture scribbled(const std::vector<Rect>& rects) {
    Picture next = enc_.picture();
    for (const Rect& r : rects) next.scribble(r, ++seed_);
    return next;
  }
  std::string take(Built built) {
    EXPECT_TRUE(built.ok);
    std::string line = json::write(built.message) + "\n";
    enc_.accept(std::move(built));
    return line;
  }

  FrameEncoder enc_;
  std::uint32_t seed_ = 0;
};

// The image shows the picture `rgba` (whose fourth bytes it shows as 255: it is opaque).
bool shows(const QImage& image, const std::vector<std::uint8_t>& rgba, std::uint32_t width,
           std::uint32_t height) {
  return image.width() == static_cast<int>(width) && image.height() == static_cast<int>(height) &&
         testhost::rgbaBytes(image) == testhost::opaque(rgba);
}

class HandedOutImages : public ::testing::Test {
 protected:
  void SetUp() override {
    testhost::ensureApp();
    ::setenv("ORVIX_LIB", ORVIX_WEB_PATH, 1);
  }
  std::unique_ptr<OrvixClient> client(testhost::PlainHost& host) {
    connection::setEndpoint(QString::fromStdString(
        "orvix://127.0.0.1:" + std::to_string(host.port()) + "#" + testhost::kToken));
    return std::make_unique<OrvixClient>();
  }
};

enum class Copy { none, changes, whole };

TEST_F(HandedOutImages, ExactPicturesWhetherTheCallerKeepsTheLastImageOrAll) {
  struct Step {
    const char* name;
    std::function<std::string(Lines&)> line;
    bool reset;     // the client is reset first
    Copy released;  // the picture's copy when the caller keeps only the last image
    // Then, while the request is out, the free image also took the changes noted for it.
    bool caughtUp;
  };
  const Step steps[] = {
      {"full", [](Lines& l) { return l.full(Picture::screen(40, 30, 1)); }, false, Copy::whole,
       false},
      // The first image is still shown: the second one is made whole.
      {"patch",
       [](Lines& l) {
         return l.patch({{1, 1, 6, 5}, {30, 20, 10, 10}});
       },
       false, Copy::whole, false},
      {"patch with a copy",
       [](Lines& l) {
         return l.patch({{0, 0, 4, 4}}, CopyRect{0, 0, 8, 9, 20, 12});
       },
       false, Copy::changes, true},
      {"copy alone",
       [](Lines& l) {
         return l.patch({}, CopyRect{20, 10, 2, 2, 18, 18});
       },
       false, Copy::changes, true},
      {"same", [](Lines& l) { return l.same(); }, false, Copy::none, true},
      {"png patch",
       [](Lines& l) {
         return l.png({{5, 6, 7, 8}, {39, 0, 1, 30}});
       },
       false, Copy::changes, false},
      {"new size", [](Lines& l) { return l.full(Picture::screen(48, 20, 2)); }, false, Copy::whole,
       true},
      {"patch at the new size",
       [](Lines& l) {
         return l.patch({{40, 10, 8, 10}});
       },
       false, Copy::whole, false},
      {"patch again",
       [](Lines& l) {
         return l.patch({{0, 0, 48, 1}});
       },
       false, Copy::changes, true},
      {"full after a reset", [](Lines& l) { return l.full(Picture::screen(48, 20, 3)); }, true,
       Copy::whole, false},
      // The other image was made whole while the request was out.
      {"patch after the reset",
       [](Lines& l) {
         return l.patch({{3, 3, 3, 3}});
       },
       false, Copy::changes, true},
      {"patch on the rotation",
       [](Lines& l) {
         return l.patch({{9, 9, 9, 9}});
       },
       false, Copy::changes, true},
  };
  for (const bool keepAll : {false, true}) {
    Replies replies;
    auto host = testhost::PlainHost::start(answering(replies));
    auto viewer = client(*host);
    Lines lines;
    struct Held {
      QImage image;
      std::vector<std::uint8_t> rgba;
      std::uint32_t width, height;
    };
    std::vector<Held> held;
    QImage shown;
    for (const Step& step : steps) {
      const std::string what = std::string(keepAll ? "keeping all, " : "") + step.name;
      if (step.reset) viewer->reset();
      replies.push(step.line(lines));
      const viewer::DecoderBinding* binding = viewer->transport().binding();
      const viewer::FrameImages::Stats before =
          binding != nullptr ? binding->imageStats() : viewer::FrameImages::Stats{};
      auto frame = testhost::run(viewer->next());
      ASSERT_TRUE(frame.ok()) << what << ": " << frame.error().text();
      const Picture& picture = lines.picture();
      const std::vector<std::uint8_t> rgba = picture.rgba();
      EXPECT_TRUE(shows(frame->image, rgba, picture.width, picture.height)) << what;

      const viewer::FrameImages::Stats& after = viewer->transport().binding()->imageStats();
      const Copy copy = after.wholeCopies > before.wholeCopies       ? Copy::whole
                        : after.partialCopies > before.partialCopies ? Copy::changes
                                                                     : Copy::none;
      const Copy expected = keepAll && step.released != Copy::none ? Copy::whole : step.released;
      EXPECT_EQ(copy, expected) << what;
      EXPECT_EQ(after.catchUps > before.catchUps, step.caughtUp && !keepAll) << what;
      if (keepAll) {
        held.push_back({frame->image, rgba, picture.width, picture.height});
      } else {
        shown = std::move(frame->image);  // the one before is released, as the screen does
      }
    }
    for (std::size_t i = 0; i < held.size(); ++i) {
      EXPECT_TRUE(shows(held[i].image, held[i].rgba, held[i].width, held[i].height))
          << "held image " << i << " was written after it was handed out";
    }
  }
}

// The copies themselves, without a library: noted rectangles only, and a whole copy when a
// noted rectangle does not fit the picture.
TEST(FrameImagesCopies, NotedRectanglesOnlyAndWholeWhenOneDoesNotFit) {
  constexpr std::uint32_t w = 8, h = 4;
  std::vector<std::uint8_t> rgba(w * h * 4);
  for (std::size_t i = 0; i < rgba.size(); ++i) rgba[i] = static_cast<std::uint8_t>(i);
  viewer::FrameImages images;
  ASSERT_TRUE(images.picture(rgba.data(), rgba.size(), w, h).ok());  // released at once
  for (std::size_t i = 0; i < rgba.size(); ++i) rgba[i] = static_cast<std::uint8_t>(i + 1);
  const std::vector<viewer::ChangedRect> changed = {{1, 1, 2, 2}};
  images.changed(changed);
  auto image = images.picture(rgba.data(), rgba.size(), w, h);
  ASSERT_TRUE(image.ok());
  EXPECT_EQ(images.stats().partialCopies, 1u);
  EXPECT_EQ(images.stats().bytesCopied, w * h * 4 + 2 * 2 * 4);
  const std::vector<std::uint8_t> shown = testhost::rgbaBytes(*image);
  for (std::uint32_t y = 0; y < h; ++y) {
    for (std::uint32_t x = 0; x < w; ++x) {
      const std::size_t at = (y * w + x) * 4;
      const bool inside = x >= 1 && x < 3 && y >= 1 && y < 3;
      EXPECT_EQ(shown[at], static_cast<std::uint8_t>(at + (inside ? 1 : 0))) << x << "," << y;
    }
  }
  image = QImage();
  const std::vector<viewer::ChangedRect> outside = {{6, 0, 4, 1}};
  images.changed(outside);
  image = images.picture(rgba.data(), rgba.size(), w, h);
  ASSERT_TRUE(image.ok());
  EXPECT_EQ(images.stats().wholeCopies, 2u);
  EXPECT_TRUE(shows(*image, rgba, w, h));
  EXPECT_FALSE(images.picture(rgba.data(), rgba.size() - 1, w, h).ok());
}

// Catching up while the next frame is on its way: only a free image takes the changes
// noted for it (a held one is never written), and the next picture then copies only its
// own changes.
TEST(FrameImagesCopies, CatchUpWritesOnlyAFreeImageAndLeavesThePictureItsOwnChanges) {
  constexpr std::uint32_t w = 8, h = 4;
  std::vector<std::uint8_t> rgba(w * h * 4, 1);
  const auto paint = [&](viewer::ChangedRect r, std::uint8_t value) {
    for (std::uint32_t y = r.y; y < r.y + r.height; ++y)
      for (std::uint32_t x = r.x; x < r.x + r.width; ++x)
        for (std::uint32_t c = 0; c < 4; ++c) rgba[(y * w + x) * 4 + c] = value;
  };
  viewer::FrameImages images;
  QImage first = *images.picture(rgba.data(), rgba.size(), w, h);
  const QImage second = *images.picture(rgba.data(), rgba.size(), w, h);  // both held
  const std::vector<std::uint8_t> before = rgba;
  const std::vector<viewer::ChangedRect> changed = {{0, 0, 2, 2}};
  paint(changed[0], 2);
  images.changed(changed);
  const std::uint64_t copied = images.stats().bytesCopied;
  images.catchUp(rgba.data(), rgba.size(), w, h);
  EXPECT_EQ(images.stats().catchUps, 0u);
  EXPECT_EQ(images.stats().bytesCopied, copied);
  EXPECT_TRUE(shows(first, before, w, h));

  first = QImage();  // released, as the screen does once the next one is drawn
  images.catchUp(rgba.data(), rgba.size(), w, h);
  EXPECT_EQ(images.stats().catchUps, 1u);
  EXPECT_EQ(images.stats().bytesCopied, copied + 2 * 2 * 4);
  EXPECT_TRUE(shows(second, before, w, h));

  const std::vector<viewer::ChangedRect> next = {{4, 1, 3, 2}};
  paint(next[0], 3);
  images.changed(next);
  const viewer::FrameImages::Stats was = images.stats();
  auto third = images.picture(rgba.data(), rgba.size(), w, h);
  ASSERT_TRUE(third.ok());
  EXPECT_EQ(images.stats().partialCopies, was.partialCopies + 1);
  EXPECT_EQ(images.stats().bytesCopied, was.bytesCopied + 3 * 2 * 4);
  EXPECT_TRUE(shows(*third, rgba, w, h));
  EXPECT_TRUE(shows(second, before, w, h));
}

// The library keeps one picture per thread: a second client decoding in between makes the
// first one's images stale, and its next picture is copied whole.
TEST_F(HandedOutImages, ADecodeByAnotherClientOnTheThreadForcesAWholeCopy) {
  Lines lines;  // both hosts send from one encoder, so the decoder accepts the interleaving
  Replies firstReplies, secondReplies;
  auto firstHost = testhost::PlainHost::start(answering(firstReplies));
  auto secondHost = testhost::PlainHost::start(answering(secondReplies));
  auto first = client(*firstHost);
  auto second = client(*secondHost);
  firstReplies.push(lines.full(Picture::screen(40, 30, 1)));
  for (std::uint32_t i = 0; i < 3; ++i) firstReplies.push(lines.patch({{i, i, 4, 4}}));
  QImage shown;
  for (int i = 0; i < 4; ++i) {
    auto frame = testhost::run(first->next());
    ASSERT_TRUE(frame.ok()) << frame.error().text();
    shown = std::move(frame->image);
  }
  secondReplies.push(lines.full(Picture::screen(40, 30, 2)));
  ASSERT_TRUE(testhost::run(second->next()).ok());
  firstReplies.push(lines.patch({{20, 20, 4, 4}}));
  auto frame = testhost::run(first->next());
  ASSERT_TRUE(frame.ok()) << frame.error().text();
  EXPECT_TRUE(shows(frame->image, lines.picture().rgba(), 40, 30));
}

// Each frame says where its picture differs from the last one handed out, across "same"
// frames, and says nothing it cannot know: after the first frame, after another client's
// decode on the thread, for a change it could not read.
TEST_F(HandedOutImages, FramesTellWhereTheyChangedTheLastPictureHandedOut) {
  Lines lines;
  Replies firstReplies, secondReplies;
  auto firstHost = testhost::PlainHost::start(answering(firstReplies));
  auto secondHost = testhost::PlainHost::start(answering(secondReplies));
  auto first = client(*firstHost);
  auto second = client(*secondHost);
  const auto next = [&] {
    auto frame = testhost::run(first->next());
    EXPECT_TRUE(frame.ok()) << frame.error().text();
    return frame.ok() ? std::move(*frame) : viewer::OrvixFrame{};
  };
  using Rects = std::vector<viewer::ChangedRect>;

  firstReplies.push(lines.full(Picture::screen(40, 30, 1)));
  const viewer::OrvixFrame full = next();
  EXPECT_FALSE(full.changes);
  firstReplies.push(lines.patch({{2, 3, 4, 5}}));
  const viewer::OrvixFrame patch = next();
  EXPECT_EQ(patch.changes, (Rects{{2, 3, 4, 5}}));
  EXPECT_EQ(patch.changedSince, full.seq);
  firstReplies.push(lines.same());
  EXPECT_FALSE(next().changes);
  firstReplies.push(lines.png({{10, 10, 3, 3}}));
  const viewer::OrvixFrame png = next();
  EXPECT_EQ(png.changes, (Rects{{10, 10, 3, 3}}));
  EXPECT_EQ(png.changedSince, patch.seq);

  secondReplies.push(lines.full(Picture::screen(40, 30, 2)));
  ASSERT_TRUE(testhost::run(second->next()).ok());
  firstReplies.push(lines.patch({{20, 20, 4, 4}}));
  const viewer::OrvixFrame afterOther = next();
  EXPECT_FALSE(afterOther.changes);
  EXPECT_TRUE(shows(afterOther.image, lines.picture().rgba(), 40, 30));
}

}  // namespace
