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
