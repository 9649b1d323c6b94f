#include "base64/base64.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::uint8_t> bytes(std::initializer_list<int> list) {
  std::vector<std::uint8_t> v;
  for (int b : list) v.push_back(static_cast<std::uint8_t>(b));
  return v;
}

TEST(Base64, AcceptsCanonicalForms) {
  struct Case {
    std::string text;
    std::vector<std::uint8_t> want;
  };
  const Case cases[] = {
      {"", {}},
      {"AA==", bytes({0})},
      {"AAA=", bytes({0, 0})},
      {"AAAA", bytes({0, 0, 0})},
      {"/w==", bytes({0xFF})},
      {"//8=", bytes({0xFF, 0xFF})},
      {"////", bytes({0xFF, 0xFF, 0xFF})},
      {"Zm9vYmFy", bytes({'f', 'o', 'o', 'b', 'a', 'r'})},
      {"Zm9vYg==", bytes({'f', 'o', 'o', 'b'})},
      {"+/+/", bytes({0xFB, 0xFF, 0xBF})},
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> out{1, 2, 3};
    EXPECT_TRUE(base64::decode(c.text, out)) << c.text;
    EXPECT_EQ(out, c.want) << c.text;
    EXPECT_EQ(base64::decoded_size(c.text), c.want.size()) << c.text;
  }
}

TEST(Base64, RefusesEveryDeviation) {
  const std::string cases[] = {
      "A",
      "AA",
      "AAA",
      "AAAAA",  // not a multiple of four
      "A===",
      "====",
      "=AAA",
      "AA=A",  // padding in the wrong place or too much
      "AAA==AAA",
      "AA==AAAA",
      "AAAA====",  // padding before the end
      "AB==",
      "AAB=",
      "/x==",
      "//9=",  // non-zero spare bits
      "AA A",
      " AAA",
      "AAAA\n",
      "AA\r\nAA",
      "AAA\t",
      "AAAA AAAA",  // white space
      "AA-A",
      "AA_A",
      "-_-_",  // URL-safe alphabet
      "AA.A",
      "AA*A",
      std::string("AA\0A", 4),
      "AA\x80"
      "A",
      "AA\xff"
      "A",
      "\xc3\xa9"
      "AA",  // bytes at or above 0x80
  };
  for (const std::string& text : cases) {
    std::vector<std::uint8_t> out;
    EXPECT_FALSE(base64::decode(text, out)) << '"' << text << '"';
  }
}

TEST(Base64, BadCharacterAnywhereInALongTextIsFound) {
  const std::string good = base64::encode(std::vector<std::uint8_t>(3000, 0x5A));
  std::vector<std::uint8_t> out;
  ASSERT_TRUE(base64::decode(good, out));
  for (std::size_t pos = 0; pos < good.size(); pos += 37) {
    std::string bad = good;
    bad[pos] = '\n';
    EXPECT_FALSE(base64::decode(bad, out)) << pos;
    bad[pos] = '=';
    EXPECT_FALSE(base64::decode(bad, out)) << pos;
  }
}

TEST(Base64, RoundTripsAllLengths) {
  std::vector<std::uint8_t> data;
  std::vector<std::uint8_t> decoded;
  std::uint32_t seed = 12345;
  for (std::size_t n = 0; n <= 300; ++n) {
    const std::string text = base64::encode(data);
    ASSERT_EQ(text.size(), (n + 2) / 3 * 4) << n;
    ASSERT_TRUE(base64::decode(text, decoded)) << n;
    ASSERT_EQ(decoded, data) << n;
    seed = seed * 1103515245u + 12345u;
    data.push_back(static_cast<std::uint8_t>(seed >> 16));
  }
}

TEST(Base64, EncodeAppends) {
  std::string out = "x:";
  base64::encode(bytes({'f', 'o'}), out);
  EXPECT_EQ(out, "x:Zm8=");
}

}  // namespace
