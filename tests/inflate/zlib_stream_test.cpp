/*
 * Checks that a zlib stream inflates back to the bytes it was made from, and that reaching the cap
 * on the output counts as success. Each test deflates generated data, changes the stream or the
 * cap, and looks at the result, in most cases along with the output buffer.
 */
#include "inflate/zlib_stream.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<std::uint8_t> sample(std::size_t n) {
  std::vector<std::uint8_t> v(n);
  // The fixed seed gives the same bytes, all from 0 to 4, on each run, so a failure can be
  // repeated.
  std::uint32_t seed = 7;
  for (std::size_t i = 0; i < n; ++i) {
    seed = seed * 1103515245u + 12345u;
    v[i] = static_cast<std::uint8_t>((seed >> 16) % 5);
  }
  return v;
}

TEST(ZlibStream, RoundTrips) {
  for (std::size_t n : {0u, 1u, 5760u, 1000000u}) {
    const auto data = sample(n);
    const auto stream = zlib_stream::deflate(data);
    ASSERT_FALSE(stream.empty());
    // Starts with a stray byte: for n = 0 the call must remove it, or `out` would not equal the
    // empty data.
    std::vector<std::uint8_t> out{9};
    EXPECT_TRUE(zlib_stream::inflate_capped(stream, n + 100, out)) << n;
    EXPECT_EQ(out, data) << n;
  }
}

TEST(ZlibStream, StopsAtTheCap) {
  const auto data = sample(5762);
  auto stream = zlib_stream::deflate(data);
  std::vector<std::uint8_t> out;
  ASSERT_TRUE(zlib_stream::inflate_capped(stream, 5761, out));
  EXPECT_EQ(out, std::vector<std::uint8_t>(data.begin(), data.begin() + 5761));

  ASSERT_TRUE(zlib_stream::inflate_capped(stream, 5762, out));  // cap meets the end
  EXPECT_EQ(out, data);

  // Output past the cap is never produced, so a fault there goes unseen.
  stream.back() ^= 1;
  ASSERT_TRUE(zlib_stream::inflate_capped(stream, 100, out));
  EXPECT_EQ(out.size(), 100u);
}

TEST(ZlibStream, IgnoresDataAfterTheEnd) {
  const auto data = sample(500);
  auto stream = zlib_stream::deflate(data);
  stream.insert(stream.end(), {1, 2, 3});
  std::vector<std::uint8_t> out;
  EXPECT_TRUE(zlib_stream::inflate_capped(stream, 5761, out));
  EXPECT_EQ(out, data);
}

TEST(ZlibStream, RefusesBrokenStreams) {
  // 4,000 bytes stay below the cap of 5,761, so decoding has to reach the checksum at the end and
  // cannot stop early with success.
  const auto data = sample(4000);
  const auto good = zlib_stream::deflate(data);
  std::vector<std::uint8_t> out;

  auto bad_checksum = good;
  bad_checksum.back() ^= 0x01;
  EXPECT_FALSE(zlib_stream::inflate_capped(bad_checksum, 5761, out));

  // Even the prefix that lacks only the last checksum byte must fail, though it still carries all
  // the compressed data.
  for (std::size_t len = 0; len < good.size(); ++len) {
    EXPECT_FALSE(zlib_stream::inflate_capped(std::span(good).first(len), 5761, out)) << len;
  }

  const std::vector<std::vector<std::uint8_t>> malformed = {
      {0x78, 0x9D},                          // header check bits wrong
      {0x1F, 0x8B, 0x08, 0x00},              // gzip header
      {0x78, 0x9C, 0xFF, 0xFF, 0xFF, 0xFF},  // invalid block type
  };
  for (const auto& m : malformed) EXPECT_FALSE(zlib_stream::inflate_capped(m, 5761, out));

  const auto raw = zlib_stream::deflate(data, 6);
  EXPECT_FALSE(zlib_stream::inflate_capped(std::span(raw).subspan(2), 5761, out));  // raw deflate
}

}  // namespace
