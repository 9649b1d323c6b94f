// SHA-256 against published vectors; BLAKE3, on one thread, through the pool and with
// small subtree splits that push short inputs through the pool, against b3sum.
#include <cstdint>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "digest/blake3_parallel.h"
#include "digest/digest.h"

namespace {

using digest::to_hex;

std::span<const std::uint8_t> as_bytes(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

TEST(Sha256, KnownVectors) {
  const struct {
    std::string input;
    const char* hex;
  } cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {std::string(1'000'000, 'a'),
       "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(to_hex(digest::sha256(as_bytes(c.input))), c.hex) << c.input.size() << " bytes";
  }
}

// Test data: byte i = (i * 31 + 7) mod 251, so every length is a prefix of the longest.
constexpr std::size_t k4k = 3840 * 2160 * 3;
constexpr std::size_t kHd = 1920 * 1080 * 3 + 7;

const std::vector<std::uint8_t>& pattern() {
  static const std::vector<std::uint8_t> data = [] {
    std::vector<std::uint8_t> v(k4k);
    for (std::size_t i = 0; i < v.size(); ++i) v[i] = static_cast<std::uint8_t>((i * 31 + 7) % 251);
    return v;
  }();
  return data;
}

std::span<const std::uint8_t> prefix(std::size_t n) { return {pattern().data(), n}; }

// Produced with `b3sum --no-names` over the pattern above, written to a file of each length.
struct Vector {
  std::size_t len;
  const char* hex;
};
constexpr Vector kBlake3[] = {
    {0, "af1349b9f5f9a1a6a0404dea36dcc9499bcb25c9adc112b7cc9a93cae41f3262"},
    {1, "448bd8dd9624154a690f8e84dc52d6f633ba7cd545c4d3c9b4e0f6a2f6fa71f4"},
    {63, "35fd2cf4411ade7264a9c37326fa78c07db29459822f988333e8234368baa052"},
    {64, "708683e07e7e5b87ff8200b8218a7304049b11b95026696b059df6e5ac2239e6"},
    {65, "019fef8a9f8f79cd3d3e3b628d6bad3c3411bb92e8eae3e57fcba134e0a5160e"},
    {1023, "683260218ccc9e1af15f5ee33353c4af83ef6ccae8638ab2747183d1b6bcdec3"},
    {1024, "2bb8027c8b01bfed27435a029a97214fb9af369f15850e848bfaaae4dc55906e"},
    {1025, "38625f4b3b99215711f7b2361c9ecb7e8aa22bd5639554075a545cc54ab64685"},
    {2048, "8761837a9e7c064a20a111c0c475095fcddf3ca52388ed8ec8a3b4d59220c933"},
    {2049, "d366b1adcc5510e966bb6ec3c67639baec6b708d82756bb4703d8e331768084c"},
    {3072, "e4754e4ac4339fe5a4628b0835a97eb1fc440ab4637ed5a18f61d13c96e74f36"},
    {3073, "714aad89dc37561ddde4fca5c59712cefadb33097eba28b3dd33c0ad8a205df3"},
    {65535, "be47e0cf3f539cdb9751dbf3a3b366f0c82896c2f705798e5d0933989f35885a"},
    {65536, "8a6ecd551b490ce16a74373af0443ee8f3e91e76f7ab0bb1253cdb16d23a2676"},
    {65537, "c0247ffc0b88a280a56986c545abd678a5e15883a03df824378a3b333aff3d9f"},
    {131073, "626f4b063e8f31bf8b9dee0a767e0f39ae4211a568ab1017db2c171c29e61e54"},
    {1048575, "6766b71a9c9c42807be3b6e4f0db4532dbf49d712d8d43ead6e712f3ed824795"},
    {1048576, "d7e070cc19209a72b9ef5b240ab413901b3e42b2ba8db36e60ce83a0e0564eb4"},
    {1048577, "48db5173adf40174f94a57ca0809c7307e59966b91858a7430182be8413a038a"},
    {kHd, "d307196954cfef02d182001fe8b3589cf3126acd58dd659865f93c80ce328236"},
    {k4k, "9a1d195a9e4e2358259444dc4fe8376061a24f5434dcebf99895d3595e843f62"},
};

TEST(Blake3, MatchesB3sumAtTreeBoundaries) {
  // Pool jobs of 1, 4 and the default number of chunks with no size threshold, so even
  // short inputs are split and odd subtree counts and partial last subtrees occur.
  constexpr digest::detail::Blake3Split kSplits[] = {
      {1, 0}, {4, 0}, {digest::detail::kMaxSubtreeChunks, 0}};
  for (const Vector& v : kBlake3) {
    SCOPED_TRACE(v.len);
    EXPECT_EQ(to_hex(digest::blake3_single_thread(prefix(v.len))), v.hex);
    EXPECT_EQ(to_hex(digest::blake3(prefix(v.len))), v.hex);
    for (const auto& split : kSplits) {
      EXPECT_EQ(to_hex(digest::detail::blake3_split(prefix(v.len), split)), v.hex)
          << "subtree of " << split.subtree_chunks << " chunks";
    }
  }
}

// Two threads share the pool at once; each hashes a fresh copy that is freed right after
// the call, so a worker still reading it would show under AddressSanitizer.
TEST(Blake3, TwoThreadsHashDifferentBuffersAtOnce) {
  constexpr int kRounds = 10;
  const Vector jobs[] = {kBlake3[std::size(kBlake3) - 1], kBlake3[std::size(kBlake3) - 2]};
  std::latch start(2);
  std::vector<std::string> results[2];
  std::vector<std::thread> threads;
  for (int t = 0; t < 2; ++t) {
    threads.emplace_back([&, t] {
      const auto source = prefix(jobs[t].len);
      start.arrive_and_wait();
      for (int r = 0; r < kRounds; ++r) {
        const std::vector<std::uint8_t> copy(source.begin(), source.end());
        results[t].push_back(to_hex(digest::blake3(copy)));
      }
    });
  }
  for (auto& thread : threads) thread.join();
  for (int t = 0; t < 2; ++t) {
    ASSERT_EQ(results[t].size(), std::size_t{kRounds});
    for (const auto& hex : results[t]) EXPECT_EQ(hex, jobs[t].hex) << jobs[t].len << " bytes";
  }
}

}  // namespace
