/*
 * Checks LZ4 block compression by round trips and by blocks that must be refused. A block does not
 * carry its decoded size, so the caller sizes the output buffer and decompression succeeds only if
 * it fills that buffer exactly.
 */
#include "lz4/lz4_block.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<std::uint8_t> sample(std::size_t n) {
  std::vector<std::uint8_t> v(n);
  // Gives values from 0 to 15 in a pattern that repeats every 251 bytes, so larger inputs have
  // matches to find.
  for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<std::uint8_t>((i * 7) % 251 / 16);
  return v;
}

TEST(Lz4Block, RoundTrips) {
  for (std::size_t n : {1u, 3u, 100u, 65536u, 300000u}) {
    const auto data = sample(n);
    const auto block = lz4::compress(data);
    ASSERT_FALSE(block.empty());
    std::vector<std::uint8_t> out(n);
    EXPECT_TRUE(lz4::decompress_exact(block, out)) << n;
    EXPECT_EQ(out, data) << n;
  }
}

TEST(Lz4Block, AKeptBufferServesBlockAfterBlock) {
  std::vector<std::uint8_t> buffer;
  for (std::size_t n : {300000u, 5u, 70000u, 1u}) {  // larger, then smaller inputs
    const auto data = sample(n);
    const auto block = lz4::compress_into(data, buffer);
    ASSERT_FALSE(block.empty());
    // After the 300,000-byte input the buffer still holds old bytes, so the returned range must
    // cover the new block alone.
    EXPECT_EQ(std::vector<std::uint8_t>(block.begin(), block.end()), lz4::compress(data)) << n;
    std::vector<std::uint8_t> out(n);
    EXPECT_TRUE(lz4::decompress_exact(block, out)) << n;
    EXPECT_EQ(out, data) << n;
  }
}

TEST(Lz4Block, RefusesWrongSizesAndGarbage) {
  const auto data = sample(3000);
  const auto block = lz4::compress(data);
  std::vector<std::uint8_t> shorter(data.size() - 1);
  std::vector<std::uint8_t> longer(data.size() + 1);
  EXPECT_FALSE(lz4::decompress_exact(block, shorter));  // would write past the buffer
  EXPECT_FALSE(lz4::decompress_exact(block, longer));   // ends one byte short
  std::vector<std::uint8_t> out(data.size());
  EXPECT_FALSE(lz4::decompress_exact({}, out));
  EXPECT_FALSE(lz4::decompress_exact(block, {}));
  EXPECT_FALSE(lz4::decompress_exact(std::span(block).first(block.size() - 1), out));

  // Offsets pointing before the start, lengths running past the input, and noise.
  const std::vector<std::vector<std::uint8_t>> garbage = {
      {0x00},
      {0xF0},
      {0x10, 'a', 0x05, 0x00},
      {0x1F, 'a', 0x01, 0x00, 0xFF},
      {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
  };
  // `{0x00}` decodes to nothing, far short of 3,000 bytes. In `{0x10, 'a', 0x05, 0x00}` one
  // literal is written and the match then reaches back five bytes.
  for (const auto& g : garbage) EXPECT_FALSE(lz4::decompress_exact(g, out));
}

// An LZ4 block has at least a token byte, even for no data.
TEST(Lz4Block, EmptyInputCompressesToAValidBlock) { EXPECT_FALSE(lz4::compress({}).empty()); }

}  // namespace
