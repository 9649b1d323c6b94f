// The picture an agent-mode frame carries is shared with the decoder, copy on write: a
// same frame hands over the held picture, a patch paints in place when no frame holds it,
// and a frame a caller holds never changes when later frames arrive.
#include <gtest/gtest.h>

#include <vector>

#include "decoder_fixture.h"

namespace {

using standin::Picture;
using standin::Rect;

TEST(FramePixels, SharedCopyOnWrite) {
  standin::FrameEncoder enc;
  decoder::Decoder d;
  decoder::Frame first;
  const standin::Built full = enc.full(Picture::screen(40, 30, 1));
  ASSERT_EQ(d.decode(fixture::line(full.message), first), decoder::Error::none);
  enc.accept(full);
  const std::vector<std::uint8_t> first_picture = enc.picture().rgba();

  decoder::Frame same;
  const standin::Built unchanged = enc.same();
  ASSERT_EQ(d.decode(fixture::line(unchanged.message), same), decoder::Error::none);
  enc.accept(unchanged);
  EXPECT_EQ(same.pixels.data(), first.pixels.data());  // handed over, not copied

  // Both frames are held: the patch goes to a picture of its own.
  Picture next = enc.picture();
  const Rect r{3, 4, 10, 5};
  next.scribble(r, 7);
  decoder::Frame patched;
  const standin::Built patch = enc.patch_lz4(next, std::span(&r, 1));
  ASSERT_EQ(d.decode(fixture::line(patch.message), patched), decoder::Error::none);
  enc.accept(patch);
  EXPECT_EQ(first.pixels, first_picture);
  EXPECT_EQ(same.pixels, first_picture);
  EXPECT_EQ(patched.pixels, enc.picture().rgba());
  EXPECT_EQ(d.pixels(), enc.picture().rgba());

  // Nobody else holds the picture (the output frame's own is let go): painted in place.
  first = same = {};
  const std::uint8_t* held = patched.pixels.data();
  next.scribble(Rect{20, 10, 6, 6}, 9);
  const Rect r2{20, 10, 6, 6};
  const standin::Built again = enc.patch_lz4(next, std::span(&r2, 1));
  ASSERT_EQ(d.decode(fixture::line(again.message), patched), decoder::Error::none);
  enc.accept(again);
  EXPECT_EQ(patched.pixels.data(), held);
  EXPECT_EQ(patched.pixels, enc.picture().rgba());

  // A refused frame leaves the caller's frame and its picture alone.
  decoder::Frame kept = patched;
  standin::Built bad = enc.same();
  bad.message["video"]["blake3"] = std::string(64, 'e');
  EXPECT_EQ(d.decode(fixture::line(bad.message), patched), decoder::Error::corrupt_frame);
  EXPECT_EQ(patched.pixels, enc.picture().rgba());
  EXPECT_EQ(kept.pixels.data(), patched.pixels.data());
}

TEST(FramePixels, AHeldFrameOutlivesAReset) {
  standin::FrameEncoder enc;
  decoder::Decoder d;
  decoder::Frame held;
  const standin::Built first = enc.full(Picture::screen(24, 16, 1));
  ASSERT_EQ(d.decode(fixture::line(first.message), held), decoder::Error::none);
  const std::vector<std::uint8_t> picture = first.picture.rgba();
  d.reset();  // keeps the memory of a picture nobody holds, never of this one
  standin::FrameEncoder other;
  const standin::Built second = other.full(Picture::screen(24, 16, 2));
  decoder::Frame next;
  ASSERT_EQ(d.decode(fixture::line(second.message), next), decoder::Error::none);
  EXPECT_EQ(held.pixels, picture);
  EXPECT_EQ(next.pixels, second.picture.rgba());
  EXPECT_NE(held.pixels.data(), next.pixels.data());
}

TEST(FramePixels, WritableCopiesOnlyWhenShared) {
  decoder::Pixels a(std::vector<std::uint8_t>{1, 2, 3});
  const std::uint8_t* alone = a.data();
  a.writable(true)[0] = 9;
  EXPECT_EQ(a.data(), alone);
  const decoder::Pixels b = a;
  a.writable(true)[1] = 8;
  EXPECT_EQ(b, (std::vector<std::uint8_t>{9, 2, 3}));
  EXPECT_EQ(a, (std::vector<std::uint8_t>{9, 8, 3}));
  EXPECT_TRUE(a.writable(false).size() == 3);  // sole holder again: its own bytes
  decoder::Pixels c = a;
  EXPECT_TRUE(c.writable(false).empty());  // shared, contents not wanted: a fresh buffer
  EXPECT_EQ(a.size(), 3u);
  EXPECT_TRUE(decoder::Pixels().empty());
}

}  // namespace
