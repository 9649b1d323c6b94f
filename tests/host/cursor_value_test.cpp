/*
 * Checks the text that host::cursorValue builds from a cursor's size, hot spot and ARGB pixels,
 * and the empty string it returns for shapes it refuses.
 */
#include "host/cursor_value.h"

#include <gtest/gtest.h>

#include <vector>

#include "base64/base64.h"

namespace {

TEST(CursorValue, PixelsBecomeStraightBlueGreenRedAlpha) {
  // Opaque white, fully transparent, and a quarter-opaque premultiplied grey (0x20 of 0x40).
  const std::vector<std::uint32_t> argb = {0xFFFFFFFFu, 0x00000000u, 0x40202020u};
  const std::string value = host::cursorValue(3, 1, 2, 0, argb);
  ASSERT_TRUE(value.starts_with("[3,1,2,0,\"")) << value;
  std::vector<std::uint8_t> bytes;
  // The prefix checked above is 10 characters long; the length less 12 also drops the two that
  // close the value, leaving only the base64.
  ASSERT_TRUE(base64::decode(value.substr(10, value.size() - 12), bytes)) << value;
  // Colour is divided by alpha and rounded up here: 32 * 255 / 64 = 127.5 gives 128, while alpha
  // stays 64.
  EXPECT_EQ(bytes, (std::vector<std::uint8_t>{255, 255, 255, 255, 0, 0, 0, 0, 128, 128, 128, 64}));
}

TEST(CursorValue, ShapesTheViewerCannotShowAreNotSent) {
  // Exactly 97 pixels, so the buffer fits and only the width can be refused.
  const std::vector<std::uint32_t> big(97 * 1, 0xFF000000u);
  EXPECT_EQ(host::cursorValue(97, 1, 0, 0, big), "");                           // too wide
  EXPECT_EQ(host::cursorValue(0, 0, 0, 0, {}), "");                             // empty
  EXPECT_EQ(host::cursorValue(2, 1, 2, 0, std::vector<std::uint32_t>(2)), "");  // hot spot out
  EXPECT_EQ(host::cursorValue(2, 2, 0, 0, std::vector<std::uint32_t>(3)), "");  // short buffer
  const std::vector<std::uint32_t> side(96 * 96, 0xFF000000u);
  // The accepted edge: 96 a side, with the hot spot on the last pixel.
  EXPECT_NE(host::cursorValue(96, 96, 95, 95, side), "");
}

}  // namespace
