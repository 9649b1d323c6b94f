// The remote cursor cache (what is accepted, what is kept, what a bad value drops) and
// the cursor session's calls into the desktop program's exports.
#include "app/viewer/remote_cursor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "base64/base64.h"

namespace viewer {
namespace {

using nlohmann::json;

std::string pixels(std::size_t bytes) {
  std::vector<std::uint8_t> data(bytes);
  for (std::size_t i = 0; i < bytes; ++i) data[i] = static_cast<std::uint8_t>(i * 7);
  return base64::encode(data);
}

TEST(RemoteCursorCache, AcceptsAndKeeps) {
  RemoteCursorCache cache;
  const json value = json::array({2, 3, 1, 2, pixels(24)});
  const RemoteCursorPtr first = cache.update(value);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->width(), 2);
  EXPECT_EQ(first->height(), 3);
  EXPECT_EQ(first->hotX(), 1);
  EXPECT_EQ(first->hotY(), 2);
  EXPECT_EQ(first->rgba().size(), 24u);
  EXPECT_EQ(first->rgba()[3], 21);

  // No value (null) keeps the same object; the same value again makes a new one.
  EXPECT_EQ(cache.update(json()), first);
  const RemoteCursorPtr again = cache.update(value);
  EXPECT_NE(again, first);
  EXPECT_EQ(again->rgba(), first->rgba());
  EXPECT_EQ(cache.cursor(), again);

  const std::string full = pixels(96 * 96 * 4);
  EXPECT_EQ(full.size(), 49152u);
  EXPECT_NE(cache.update(json::array({96, 96, 95, 95, full})), nullptr);
}

TEST(RemoteCursorCache, BadValuesGiveNoneAndDropTheCursor) {
  const std::string eight = pixels(8);
  const struct {
    const char* name;
    json value;
  } cases[] = {
      {"empty array", json::array()},
      {"four items", json::array({1, 2, 0, 0})},
      {"six items", json::array({1, 2, 0, 0, eight, 0})},
      {"object", json::object({{"w", 1}})},
      {"width 97", json::array({97, 1, 0, 0, pixels(97 * 4)})},
      {"width 0", json::array({0, 1, 0, 0, ""})},
      {"hot x equal to width", json::array({1, 2, 1, 0, eight})},
      {"hot y equal to height", json::array({1, 2, 0, 2, eight})},
      {"negative hot spot", json::array({1, 2, -1, 0, eight})},
      {"fractional item", json::array({1, 2, 0.5, 0, eight})},
      {"integral float", json::array({1.0, 2, 0, 0, eight})},
      {"text item", json::array({"1", 2, 0, 0, eight})},
      {"pixels not text", json::array({1, 2, 0, 0, 5})},
      {"one byte short", json::array({1, 2, 0, 0, pixels(7)})},
      {"one byte over", json::array({1, 2, 0, 0, pixels(9)})},
      {"not base64", json::array({1, 2, 0, 0, "AAAA AAAAAA="})},
      {"text too long", json::array({96, 96, 0, 0, pixels(96 * 96 * 4) + "===="})},
      {"huge width", json::array({std::uint64_t{1} << 63, 1, 0, 0, eight})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RemoteCursorCache cache;
    ASSERT_NE(cache.update(json::array({1, 2, 0, 1, eight})), nullptr);
    EXPECT_EQ(cache.update(c.value), nullptr);
    EXPECT_EQ(cache.cursor(), nullptr);
    EXPECT_EQ(cache.update(json()), nullptr);
  }
}

// Stand-ins for the desktop program's exports.
std::array<std::uint8_t, 96 * 96 * 4> programBuffer;
std::vector<std::array<std::int32_t, 4>> applied;

std::uint8_t* fakeBuffer() { return programBuffer.data(); }
void fakeApply(std::int32_t w, std::int32_t h, std::int32_t x, std::int32_t y) {
  applied.push_back({w, h, x, y});
}

TEST(CursorSession, DrawsThroughTheExports) {
  applied.clear();
  programBuffer.fill(0);
  RemoteCursorCache cache;
  const RemoteCursorPtr cursor = cache.update(json::array({2, 1, 1, 0, pixels(8)}));
  ASSERT_NE(cursor, nullptr);
  const CursorExports exports{fakeApply, fakeBuffer};
  CursorSession session(cursor, exports);
  session.activate();
  EXPECT_TRUE(std::equal(cursor->rgba().begin(), cursor->rgba().end(), programBuffer.begin()));
  EXPECT_EQ(programBuffer[8], 0);
  session.dispose();
  const std::vector<std::array<std::int32_t, 4>> expected = {{2, 1, 1, 0}, {0, 0, 0, 0}};
  EXPECT_EQ(applied, expected);
}

TEST(CursorSession, WithoutExportsNothingHappens) {
  // This test program exports neither function.
  EXPECT_FALSE(CursorSession::native());
  applied.clear();
  RemoteCursorCache cache;
  CursorSession session(cache.update(json::array({1, 1, 0, 0, pixels(4)})));
  session.activate();
  session.dispose();
  EXPECT_TRUE(applied.empty());
}

}  // namespace
}  // namespace viewer
