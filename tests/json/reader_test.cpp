/*
 * Pins down which texts the JSON reader accepts and what values it gives, on the fast path through
 * simdjson and on the exact path behind it. Most tests read a text twice, plain and beside a
 * number beyond 64 bits that forces the exact path, and expect the same outcome. One Reader is
 * reused across cases, so state left by an earlier read would show up in a later one. Results are
 * inspected through Node or turned into nlohmann values, and always before the next read, because
 * a simdjson element is valid only until its parser is used again.
 */
#include "json/reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

enum class Kind { kInvalid, kUnsigned, kSigned, kDouble };

// `value` is compared only for kDouble; the integer kinds are checked by type alone.
struct NumberCase {
  std::string_view text;
  Kind kind;
  double value = 0;  // for kDouble (sign of zero included)
};

constexpr double kMax = std::numeric_limits<double>::max();

// Integers keep their kind while they fit 64 bits; 18446744073709551616 and -9223372036854775809
// are each one past the limit and become doubles. Minus zero is a double as well, since no integer
// can hold its sign. A number too large for a double is clamped to the largest finite one, and one
// too small becomes a zero with its sign kept. A zero mantissa stays 0 whatever the exponent.
const NumberCase kNumberCases[] = {
    {"0", Kind::kUnsigned},
    {"7", Kind::kUnsigned},
    {"9223372036854775808", Kind::kUnsigned},
    {"18446744073709551615", Kind::kUnsigned},
    {" \t\r\n1 \n", Kind::kUnsigned},
    {"-1", Kind::kSigned},
    {"-9223372036854775808", Kind::kSigned},
    {"-0", Kind::kDouble, -0.0},
    {"-0.0", Kind::kDouble, -0.0},
    {"-0e5", Kind::kDouble, -0.0},
    {"1.0", Kind::kDouble, 1.0},
    {"1e0", Kind::kDouble, 1.0},
    {"1E+2", Kind::kDouble, 100.0},
    {"0.1", Kind::kDouble, 0.1},
    {"18446744073709551616", Kind::kDouble, 18446744073709551616.0},
    {"-9223372036854775809", Kind::kDouble, -9223372036854775808.0},
    {"123456789012345678901234567890", Kind::kDouble, 1.2345678901234568e29},
    {"1E400", Kind::kDouble, kMax},
    {"-1e99999999999999999999", Kind::kDouble, -kMax},
    {"1e-400", Kind::kDouble, 0.0},
    {"-1e-400", Kind::kDouble, -0.0},
    {"0e99999999999999999999", Kind::kDouble, 0.0},
    {"01", Kind::kInvalid},
    {"-01", Kind::kInvalid},
    {"00", Kind::kInvalid},
    {"+1", Kind::kInvalid},
    {".5", Kind::kInvalid},
    {"1.", Kind::kInvalid},
    {"1.e3", Kind::kInvalid},
    {"1e", Kind::kInvalid},
    {"1e+", Kind::kInvalid},
    {"-", Kind::kInvalid},
    {"0x10", Kind::kInvalid},
    {"NaN", Kind::kInvalid},
    {"-Infinity", Kind::kInvalid},
};

// Reads `text` alone and as a member of a document that simdjson refuses as a whole (a
// number beyond 64 bits), so both the fast and the exact path see it.
TEST(JsonReader, NumbersFollowOurRulesOnBothPaths) {
  json::Reader reader;
  for (const NumberCase& c : kNumberCases) {
    const std::string alone(c.text);
    const std::string slow = "{\"big\":18446744073709551616,\"n\":" + alone + "}";
    for (const std::string& text : {alone, slow}) {
      SCOPED_TRACE(text);
      json::Element root;
      const bool ok = reader.read(text, root);
      ASSERT_EQ(ok, c.kind != Kind::kInvalid);
      if (!ok) continue;
      // The plain text is the number itself; in the other form it sits under `n`, next to the big
      // number.
      const json::Node n = text == alone ? json::Node(root) : json::Node(root)["n"];
      const simdjson::dom::element_type type = n.element().type();
      switch (c.kind) {
        case Kind::kUnsigned:
          // The element type is not checked here: simdjson reports 7 as INT64 and
          // 9223372036854775808 as UINT64, yet both have to read as unsigned.
          EXPECT_TRUE(n.as_unsigned().has_value());
          EXPECT_TRUE(json::to_value(n.element()).is_number_unsigned());
          break;
        case Kind::kSigned:
          EXPECT_FALSE(n.as_unsigned().has_value());
          EXPECT_EQ(type, simdjson::dom::element_type::INT64);
          // nlohmann's is_number_integer is true for unsigned values too, so the second test is
          // what proves the signed kind.
          EXPECT_TRUE(json::to_value(n.element()).is_number_integer() &&
                      !json::to_value(n.element()).is_number_unsigned());
          break;
        case Kind::kDouble: {
          EXPECT_FALSE(n.as_unsigned().has_value());
          ASSERT_EQ(type, simdjson::dom::element_type::DOUBLE);
          // value_unsafe skips the error check, which the type assertion just above makes
          // unnecessary.
          const double d = n.element().get_double().value_unsafe();
          EXPECT_EQ(d, c.value);
          // -0.0 == 0.0 holds, so the comparison above cannot tell a lost sign.
          EXPECT_EQ(std::signbit(d), std::signbit(c.value));
          EXPECT_TRUE(json::to_value(n.element()).is_number_float());
          break;
        }
        case Kind::kInvalid:
          break;
      }
    }
  }
}

TEST(JsonReader, RefusesWhatIsNotExactlyOneJsonText) {
  // The two entries with a NUL byte give their length, as the view would otherwise end at that
  // byte: a quote, a, NUL, z and a quote make 5. Without it, `1` followed by NUL would shrink to
  // the valid text `1`.
  const std::string_view cases[] = {
      "",
      " ",
      "[1,]",
      "{\"a\":1,}",
      "[1,,2]",
      "// c\n1",
      "/* c */ 1",
      "1 2",
      "[1] [2]",
      "{} x",
      "[",
      "]",
      "{\"a\"}",
      "{\"a\" 1}",
      "{1:2}",
      "{\"a\":1\"b\":2}",
      "[\"a\":1]",
      "[1,2]]",
      "[1 2]",
      "[1true]",
      "[truefalse]",
      "[1-0]",
      "[-0-0]",
      "{'a':1}",
      "tru",
      "nul",
      "True",
      "\f1",
      "\xef\xbb\xbf"
      "1",
      "\"abc",
      "\"\\x\"",
      "\"\\u12\"",
      "\"\\ud800\"",
      "\"\\udc00\\ud800\"",
      "\"a\x01z\"",
      "\"a\tz\"",
      std::string_view("\"a\0z\"", 5),
      std::string_view("1\0", 2),
      "\"\xff\"",
      "\"\xc0\xaf\"",
      "\"\xed\xa0\x80\"",
      "\"\xe6\xbc\"",
  };
  json::Reader reader;
  for (std::string_view c : cases) {
    const std::string text(c);
    // The second form goes through the exact path (simdjson refuses the big number).
    for (const std::string& t : {text, "[18446744073709551616," + text + "]"}) {
      SCOPED_TRACE(t);
      json::Element root;
      EXPECT_FALSE(reader.read(t, root));
      EXPECT_FALSE(json::read_value(t).has_value());
    }
  }
}

TEST(JsonReader, DecodesStringsOnBothPaths) {
  const struct {
    std::string_view text;
    std::string_view decoded;
  } cases[] = {
      {R"("\uD834\uDD1E")", "\xf0\x9d\x84\x9e"},
      {R"("\/\"\\\b\f\n\r\t")", "/\"\\\b\f\n\r\t"},
      {R"("a\u0000b")", std::string_view("a\0b", 3)},
      {"\"\x7f \xc3\xa9 \xe6\xbc\xa2\"", "\x7f \xc3\xa9 \xe6\xbc\xa2"},
  };
  json::Reader reader;
  for (const auto& c : cases) {
    const std::string text(c.text);
    for (const std::string& t : {text, "[18446744073709551616," + text + "]"}) {
      SCOPED_TRACE(t);
      json::Element root;
      ASSERT_TRUE(reader.read(t, root));
      // Element 0 is the big number. None of the plain texts is an array, so the root type tells
      // the two forms apart.
      const json::Element e = root.is_array() ? root.at(1).value_unsafe() : root;
      EXPECT_EQ(json::Node(e).as_text(), c.decoded);
    }
  }
}

TEST(JsonReader, MinusZeroInKeysAndStringsChangesNothing) {
  json::Reader reader;
  json::Element root;
  ASSERT_TRUE(
      reader.read(R"({"a-0":"-0","x":"1-0","q":"\"-0\\","n":0,"m":-0.5,"-0":[-0.0e1]})", root));
  // The characters -0 inside a key or string must come through unchanged, even after an escaped
  // quote as in `q`, and must not disturb the numbers around them: `n` is still an unsigned 0.
  const json::Node n(root);
  EXPECT_EQ(n["a-0"].as_text(), "-0");
  EXPECT_EQ(n["q"].as_text(), R"("-0\)");
  EXPECT_EQ(n["x"].as_text(), "1-0");
  EXPECT_EQ(n["n"].as_unsigned(), 0U);
  EXPECT_FALSE(n["m"].as_unsigned().has_value());
  ASSERT_TRUE(n["-0"].is_array());

  // Whatever stands around it, a "-0" value is never unsigned.
  ASSERT_TRUE(reader.read("{\"s\":\"UTC-0\",\"a\": \n-0 ,\"b\":[ 1 ,\t-0]}", root));
  EXPECT_FALSE(json::Node(root)["a"].as_unsigned().has_value());
  EXPECT_FALSE(json::Node(root.at_key("b").at(1)).as_unsigned().has_value());
  ASSERT_TRUE(reader.read(" -0", root));
  EXPECT_FALSE(json::Node(root).as_unsigned().has_value());
}

TEST(JsonReader, LastDuplicateKeyWinsOnBothPaths) {
  // The same duplicates three times: alone, with a minus zero between them and with a number
  // beyond 64 bits. Both the outer `a` and the nested `c` repeat.
  const std::string_view cases[] = {
      R"({"a":1,"b":{"c":1,"c":2},"a":3})",
      R"({"a":1,"z":-0,"b":{"c":1,"c":2},"a":3})",
      R"({"a":1,"z":18446744073709551616,"b":{"c":1,"c":2},"a":3})",
  };
  json::Reader reader;
  for (std::string_view text : cases) {
    SCOPED_TRACE(text);
    json::Element root;
    ASSERT_TRUE(reader.read(text, root));
    const json::Node n(root);
    EXPECT_EQ(n["a"].as_unsigned(), 3U);
    EXPECT_EQ(n["b"]["c"].as_unsigned(), 2U);
    // The conversion must apply the same rule as lookup by key, or the two views of one document
    // would disagree.
    const nlohmann::json v = json::to_value(root);
    EXPECT_EQ(v["a"], 3);
    EXPECT_EQ(v["b"], nlohmann::json::parse(R"({"c":2})"));
  }
}

enum class Nesting { kArrays, kObjects, kMixed };

// `levels` nested containers; the innermost holds `leaf` or, when `leaf` is empty, is
// itself empty. `slow` adds a number that simdjson refuses to the outermost container.
std::string nested(std::size_t levels, Nesting nesting, std::string_view leaf, bool slow) {
  // Closers are gathered from the outermost level inwards and appended in reverse. For 2 levels,
  // kMixed, leaf `1` and slow, the result is `[1e400,{"k":1}]`. An empty leaf with slow needs at
  // least two levels, since a value has to follow the comma.
  std::string open;
  std::string close;
  for (std::size_t i = 0; i < levels; ++i) {
    const bool array = nesting == Nesting::kArrays || (nesting == Nesting::kMixed && i % 2 == 0);
    open += array ? "[" : "{";
    if (slow && i == 0) open += array ? "1e400," : "\"big\":1e400,";
    // An innermost object without a leaf gets no key, because `{"k":}` would be refused for its
    // syntax and not for its depth.
    const bool empty = leaf.empty() && i + 1 == levels;
    if (!array && !empty) open += "\"k\":";
    close += array ? ']' : '}';
  }
  return open + std::string(leaf) + std::string(close.rbegin(), close.rend());
}

TEST(JsonReader, NestingLimitIsExactOnBothPaths) {
  json::Reader reader;
  for (Nesting nesting : {Nesting::kArrays, Nesting::kObjects, Nesting::kMixed}) {
    for (std::string_view leaf : {"1", "-0", "\"s\"", ""}) {
      for (bool slow : {false, true}) {
        for (std::size_t levels : {json::kMaxDepth, json::kMaxDepth + 1}) {
          const std::string text = nested(levels, nesting, leaf, slow);
          SCOPED_TRACE(text);
          json::Element root;
          // Only containers count towards the limit: a scalar inside the deepest one adds no
          // level, so the leaf plays no part in the expected result.
          const bool expected = levels <= json::kMaxDepth;
          EXPECT_EQ(reader.read(text, root), expected);
          EXPECT_EQ(json::read_value(text).has_value(), expected);
        }
      }
    }
  }
}

TEST(JsonReader, FastPathLimitHoldsAfterAnExactRead) {
  json::Reader reader;
  json::Element root;
  // Exactly at the limit with a scalar inside: simdjson needs one level more to read it.
  ASSERT_TRUE(reader.read(nested(json::kMaxDepth, Nesting::kArrays, "1", false), root));
  // One array more but no scalar inside, so simdjson needs the same depth as for the text above. A
  // reader that kept the extra room from that read would wrongly accept this one.
  EXPECT_FALSE(reader.read(nested(json::kMaxDepth + 1, Nesting::kArrays, "", false), root));
  EXPECT_TRUE(reader.read("[1]", root));
}

TEST(JsonReader, RefusesHugeNestingWithoutCrashing) {
  // Deep enough to exhaust the stack of a parser that recurses without a limit. The texts are
  // balanced arrays, the same around a minus zero, arrays never closed, and objects.
  constexpr std::size_t kLevels = 100'000;
  const std::string texts[] = {
      std::string(kLevels, '[') + std::string(kLevels, ']'),
      std::string(kLevels, '[') + "-0" + std::string(kLevels, ']'),
      std::string(kLevels, '['),
  };
  std::string objects;
  for (std::size_t i = 0; i < kLevels; ++i) objects += "{\"a\":";
  objects += "1" + std::string(kLevels, '}');
  json::Reader reader;
  json::Element root;
  for (const std::string& text : texts) EXPECT_FALSE(reader.read(text, root));
  EXPECT_FALSE(reader.read(objects, root));
  EXPECT_FALSE(json::read_value(objects).has_value());
}

TEST(JsonReader, ReusesAndReleasesBuffers) {
  json::Reader reader;
  json::Element root;
  std::string big = "[\"" + std::string(1 << 20, 'A') + "\",-0]";
  // The spare capacity past the end goes with the `true` passed to read below. simdjson may load
  // bytes beyond the text, so they must lie inside the allocation.
  big.reserve(big.size() + json::kPadding);
  ASSERT_TRUE(reader.read(big, root, true));
  EXPECT_EQ(json::Node(root.at(0)).as_text()->size(), std::size_t{1} << 20);

  // A short text after one of about 1 MiB: nothing of the earlier contents may show through.
  std::string padded = R"({"seq":2})";
  padded.reserve(padded.size() + json::kPadding);
  ASSERT_TRUE(reader.read(padded, root, true));
  EXPECT_EQ(json::Node(root)["seq"].as_unsigned(), 2U);

  // After a release the reader must work again from nothing, with its nesting limit still in
  // force. `root` is not touched until the next read has set it anew.
  reader.release();
  ASSERT_TRUE(reader.read(R"({"seq":3})", root));
  EXPECT_EQ(json::Node(root)["seq"].as_unsigned(), 3U);
  EXPECT_FALSE(reader.read(nested(json::kMaxDepth + 1, Nesting::kArrays, "", false), root));
}

TEST(JsonReader, ToValueKeepsKindsAndSortsKeys) {
  const std::optional<nlohmann::json> v = json::read_value(
      R"({"z":[null,true,"t"],"u":18446744073709551615,"i":-5,"d":-0,"B":1.5,"é":{},"a":[]})");
  ASSERT_TRUE(v.has_value());
  EXPECT_TRUE((*v)["u"].is_number_unsigned());
  EXPECT_EQ((*v)["u"].get<std::uint64_t>(), std::numeric_limits<std::uint64_t>::max());
  EXPECT_TRUE((*v)["i"].is_number_integer() && !(*v)["i"].is_number_unsigned());
  EXPECT_TRUE((*v)["d"].is_number_float());
  EXPECT_TRUE(std::signbit((*v)["d"].get<double>()));
  std::string keys;
  for (const auto& [key, value] : v->items()) keys += key + ",";
  // nlohmann orders keys by their bytes, so the capital B (0x42) comes before a (0x61), and é,
  // whose first byte is 0xC3, comes after z.
  EXPECT_EQ(keys, "B,a,d,i,u,z,é,");
  EXPECT_EQ((*v)["z"], nlohmann::json::parse(R"([null,true,"t"])"));
}

TEST(JsonNode, AbsentAndNonObjectLookupsReadAsNull) {
  json::Reader reader;
  json::Element root;
  ASSERT_TRUE(reader.read(R"({"a":null,"b":[1],"c":5})", root));
  const json::Node n(root);
  // is_null is true for a null member and for a missing one; only present tells them apart.
  EXPECT_TRUE(n["a"].present());
  EXPECT_TRUE(n["a"].is_null());
  EXPECT_FALSE(n["x"].present());
  EXPECT_TRUE(n["x"].is_null());
  // Looking up a key in an array, a number or an absent node gives an absent node, so lookups can
  // be chained without a check at each step.
  EXPECT_FALSE(n["b"]["k"].present());
  EXPECT_FALSE(n["c"]["k"].present());
  EXPECT_FALSE(n["x"]["k"].as_unsigned().has_value());
}

}  // namespace
