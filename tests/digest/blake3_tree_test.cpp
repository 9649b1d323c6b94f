#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "digest/blake3_tree.h"

namespace {

using digest::Blake3Tree;

// Changes in a buffer of several subtrees (and a partial last one): the tree's digest after
// each change equals the plain digest, whether the previous one was committed or refused.
TEST(Blake3Tree, ChangedRangesGiveTheStandardDigest) {
  std::mt19937 rng(7);
  std::vector<std::uint8_t> bytes(3 * 131072 + 5000);
  for (auto& b : bytes) b = static_cast<std::uint8_t>(rng());
  Blake3Tree tree;
  ASSERT_EQ(tree.all(bytes), digest::blake3(bytes));
  tree.commit();
  std::vector<std::uint8_t> committed = bytes;
  for (int step = 0; step < 40; ++step) {
    std::vector<std::uint8_t> next = committed;
    std::vector<Blake3Tree::Range> ranges;
    for (int k = 0; k < 1 + step % 3; ++k) {
      const std::size_t begin = rng() % next.size();
      const std::size_t end = std::min(next.size(), begin + 1 + rng() % 200000);
      for (std::size_t i = begin; i < end; ++i) next[i] = static_cast<std::uint8_t>(rng());
      ranges.push_back({begin, end});
    }
    ASSERT_EQ(tree.changed(next, ranges), digest::blake3(next)) << step;
    if (step % 4 == 3) continue;  // refused: the committed bytes stay
    tree.commit();
    committed = next;
  }
}

// Rectangles of a picture (rows of 3 × 1001 bytes, so chunks and rows never line up, and a
// partial last chunk): the digest stays the standard one, committed or refused, and what is
// hashed again follows the chunks the rows touch, however far apart the rows are.
TEST(Blake3Tree, RectanglesRehashTheirRowsOnly) {
  constexpr std::size_t kStride = 3 * 1001, kRows = 700;
  std::mt19937 rng(11);
  std::vector<std::uint8_t> bytes(kStride * kRows);
  for (auto& b : bytes) b = static_cast<std::uint8_t>(rng());
  Blake3Tree tree;
  ASSERT_EQ(tree.all(bytes), digest::blake3(bytes));
  tree.commit();
  std::vector<std::uint8_t> committed = bytes;
  for (int step = 0; step < 30; ++step) {
    std::vector<std::uint8_t> next = committed;
    std::vector<Blake3Tree::Range> rects;
    std::size_t area = 0;
    for (int k = 0; k < 1 + step % 4; ++k) {
      const std::size_t w = 1 + rng() % (step % 2 ? 40 : 1001), h = 1 + rng() % kRows;
      const std::size_t x = rng() % (1001 - w + 1), y = rng() % (kRows - h + 1);
      const std::size_t begin = (y * 1001 + x) * 3;
      for (std::size_t r = 0; r < h; ++r) {
        for (std::size_t i = 0; i < w * 3; ++i) {
          next[begin + r * kStride + i] = static_cast<std::uint8_t>(rng());
        }
      }
      rects.push_back({begin, begin + w * 3, h, kStride});
      area += h * (w * 3 + 2 * 1024);  // each row touches its bytes' chunks, at most two more
    }
    ASSERT_EQ(tree.changed(next, rects), digest::blake3(next)) << step;
    // A subtree is hashed whole only once more than a third of its chunks changed.
    EXPECT_LE(tree.rehashed_bytes(), 3 * area) << step;
    if (step % 5 == 4) continue;  // refused: the committed bytes stay
    tree.commit();
    committed = next;
  }
}

// A narrow column over every row changes one chunk a row: a small share of the whole.
TEST(Blake3Tree, TallNarrowChangeRehashesLittle) {
  constexpr std::size_t kStride = 3 * 3840, kRows = 200;
  std::vector<std::uint8_t> bytes(kStride * kRows, 7);
  Blake3Tree tree;
  tree.all(bytes);
  tree.commit();
  for (std::size_t r = 0; r < kRows; ++r) bytes[r * kStride + 1500] = 8;
  const Blake3Tree::Range column{1500, 1501, kRows, kStride};
  ASSERT_EQ(tree.changed(bytes, std::span(&column, 1)), digest::blake3(bytes));
  EXPECT_EQ(tree.rehashed_bytes(), kRows * 1024);  // of 2.2 MiB
}

TEST(Blake3Tree, FallsBackToAllWhenNothingFits) {
  std::vector<std::uint8_t> a(300000, 1), b(200000, 2), small(1000, 3);
  Blake3Tree tree;
  tree.all(a);
  tree.commit();
  EXPECT_EQ(tree.changed(b, {}), digest::blake3(b));  // another length
  tree.commit();
  b[5] = 9;
  const Blake3Tree::Range r{5, 6};
  EXPECT_EQ(tree.changed(b, std::span(&r, 1)), digest::blake3(b));
  tree.clear();
  b[150000] = 4;
  EXPECT_EQ(tree.changed(b, {}), digest::blake3(b));  // nothing kept: everything hashed
  EXPECT_EQ(tree.changed(small, {}), digest::blake3(small));
  tree.commit();
  EXPECT_EQ(tree.changed(small, {}), digest::blake3(small));
}

}  // namespace
