/*
 * Fixes the exact bytes the JSON writer produces, from single values to texts of three million
 * characters. Expected output comes from a table, from a simple escape routine written here as a
 * reference, and from reading the output back with the reader. Writing must be canonical: equal
 * values give equal bytes, with object keys in byte order at each level and no spaces.
 */
#include "json/writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

#include "json/reader.h"

namespace {

using Value = nlohmann::json;

TEST(JsonWriter, WritesCanonicalBytes) {
  // Whole doubles lose their fraction (100.0 gives `100`), minus zero keeps its sign, and infinity
  // and NaN become null because JSON has no form for them. Control characters without a short
  // escape use lowercase hex, while `/`, 0x7f and UTF-8 bytes are copied as they are.
  const struct {
    Value value;
    std::string_view expected;
  } cases[] = {
      {Value(nullptr), "null"},
      {Value(true), "true"},
      {Value(false), "false"},
      {Value(0), "0"},
      {Value(-5), "-5"},
      {Value(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808"},
      {Value(std::numeric_limits<std::uint64_t>::max()), "18446744073709551615"},
      {Value(0.1), "0.1"},
      {Value(1.5), "1.5"},
      {Value(100.0), "100"},
      {Value(1e300), "1e+300"},
      {Value(5e-324), "5e-324"},
      {Value(-0.0), "-0"},
      {Value(std::numeric_limits<double>::infinity()), "null"},
      {Value(std::numeric_limits<double>::quiet_NaN()), "null"},
      {Value::array(), "[]"},
      {Value::object(), "{}"},
      {Value::parse(R"([1, [2, {}], "x"])"), R"([1,[2,{}],"x"])"},
      {Value::parse(R"({"b":1,"a":2,"B":3,"é":4,"aa":5,"":6,"Z":{"y":1,"x":[{"q":1,"p":2}]}})"),
       R"({"":6,"B":3,"Z":{"x":[{"p":2,"q":1}],"y":1},"a":2,"aa":5,"b":1,"é":4})"},
      {Value("\"\\/\b\t\n\f\r\x01\x1f\x7f é 漢"), R"("\"\\/\b\t\n\f\r\u0001\u001f)"
                                                  "\x7f"
                                                  R"( é 漢")"},
      {Value(std::string("a\0b\x0b", 4)), R"("a\u0000b\u000b")"},
      {Value::object({{"k\n", "v\x1a"}}), R"({"k\n":"v\u001a"})"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(json::write(c.value), c.expected) << c.value.dump();
  }
}

TEST(JsonWriter, AppendsToExistingOutput) {
  std::string out = "x";
  json::write(Value::parse(R"({"a":[1]})"), out);
  // Both calls add to the end of `out` and keep what is there, so a caller can build one text from
  // several pieces.
  json::write_text("q\"", out);
  EXPECT_EQ(out, R"(x{"a":[1]}"q\"")");
}

// The block-at-a-time scan must agree with a byte-at-a-time escape wherever the special
// bytes fall.
std::string escaped_bytewise(std::string_view text) {
  std::string out = "\"";
  for (char ch : text) {
    // Where char is signed, 0x80 and 0xff are negative and would pass the `< 0x20` test below, so
    // the byte is made unsigned first.
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        if (c < 0x20) {
          constexpr char kHex[] = "0123456789abcdef";
          out += "\\u00";
          out += kHex[c >> 4];
          out += kHex[c & 0xF];
        } else {
          out += ch;
        }
    }
  }
  return out + "\"";
}

TEST(JsonWriter, TextEscapesMatchBytewiseReference) {
  // The C++ standard fixes this generator's output for a given seed, so each run tests the same
  // 2,000 texts.
  std::mt19937 random(7);
  const std::string alphabet =
      std::string("ab\"\\\x01\x1f\x20\x7f\x80\xff\n/", 12) + std::string(1, '\0');
  for (int round = 0; round < 2000; ++round) {
    // Lengths run from 0 to 69, and about a third of the bytes are then replaced, so special bytes
    // land at many offsets, including the first and the last.
    std::string text(random() % 70, 'x');
    for (char& c : text) {
      if (random() % 3 == 0) c = alphabet[random() % alphabet.size()];
    }
    std::string out;
    json::write_text(text, out);
    ASSERT_EQ(out, escaped_bytewise(text));
  }
}

TEST(JsonWriter, RoundTripsThroughReader) {
  const Value value = Value::parse(R"({
      "u": 18446744073709551615, "i": -9223372036854775808, "f": [0.1, 1e300, 5e-324, -2.5],
      "s": "line\nquote\" back\\ ctl\u0001 é 漢 /", "n": null, "b": [true, false], "o": {"é": {}, "E": []}
  })");
  Value with_negative_zero = value;
  with_negative_zero["z"] = -0.0;
  const std::string text = json::write(with_negative_zero);
  const std::optional<Value> back = json::read_value(text);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(*back, with_negative_zero);
  // Equality ignores the sign of zero and compares numbers across kinds, so sign and kind are
  // checked separately.
  EXPECT_TRUE(std::signbit((*back)["z"].get<double>()));
  EXPECT_TRUE((*back)["u"].is_number_unsigned());
  // Writing the value read back must give the same bytes again.
  EXPECT_EQ(json::write(*back), text);
}

TEST(JsonWriter, LargeTextIsWrittenWhole) {
  std::string text(3'000'000, 'A');
  text[1'234'567] = '"';
  text.back() = '\n';
  std::string out;
  json::write_text(text, out);
  // The four extra bytes are the two outer quotes and one backslash for each of the two escaped
  // characters.
  ASSERT_EQ(out.size(), text.size() + 4);
  // The opening quote shifts the text by one, so output index 1,234,567 holds the A before the
  // escaped quote.
  EXPECT_EQ(out.substr(1'234'567, 4), "A\\\"A");
  EXPECT_EQ(out.substr(out.size() - 4), "A\\n\"");
}

}  // namespace
