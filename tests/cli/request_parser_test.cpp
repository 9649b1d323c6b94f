// The request parser against the project's JSON reader: the same texts are accepted, in
// whatever pieces they arrive, and what is kept is what the reader reads, but for the
// parts that no op reads.
#include "tools/cli/request_parser.h"

#include <functional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <simdjson.h>

#include "json/reader.h"

namespace cli_test {
namespace {

using nlohmann::json;

// Parses `text` cut into pieces of `piece` bytes (0: whole).
std::optional<json> parse(const std::string& text, std::size_t piece = 0) {
  cli::RequestParser parser;
  if (piece == 0) piece = text.size() + 1;
  for (std::size_t at = 0; at < text.size(); at += piece) parser.feed(text.substr(at, piece));
  return parser.finish();
}

// Texts whose every key is one that requests use, with arrays of at most five entries
// and objects two deep: kept whole.
const std::vector<std::string> kWhole = {
    "0", "-0", "1", "-1", "18446744073709551615", "18446744073709551616", "-9223372036854775808",
    "-9223372036854775809", "1.5", "-0.0", "1e400", "-1e400", "1e-400", "2.5E+3", "0e0",
    "123456789012345678901234567890", "true", "false", "null", "\"\"",
    R"("a\"\\\/\b\f\n\r\t\u0000\u00e9\uD83D\uDE00\u20AC")", "\"\xC3\xA9\xE2\x82\xAC\"", "[]", "{}",
    " \t\r[ 1 , 2 ]\r", R"({"op":"x","op":"y"})", R"({"\u006fp":"z"})",
    R"({"op":"wait_for","expect":{"name":"a","role":"b","region":[1,2,3,4],"stable_ms":0}})",
    R"({"op":"select_window","xid":4294967296,"target":"t"})", R"([1,[2,[3]],{"op":[]}])",
    R"({"region":"left","template":[1,2,3,4,5],"base":-0,"value":null,"image":true})",
    // Refused by both.
    "", " ", "01", "-", "1.", ".5", "1e", "1e+", "+1", "0x1", "1 2", "[1,]", "[,1]", "{\"a\"}",
    "{\"a\":}", "{\"a\":1,}", "{,}", "{1:2}", "[1}", "{\"a\":1]", "]", "[", "tru", "truex", "nul",
    "NaN", "\"\\x\"", "\"\\u12\"", "\"\\u12G4\"", "\"\\ud800\"", "\"\\udc00\"",
    "\"\\ud800\\u0041\"", "\"\\ud800\\ud800\"", "\"\\ud800x\"", "\"\x01\"", "\"\t\"", "\"abc",
    "[1]x", "\"a\"\"b\"", "1\x0b", "\xC3\xA9", "[\"\\uDBFF\\uDFFF\"]",
    std::string(128, '[') + std::string(128, ']'), std::string(129, '[') + std::string(129, ']'),
    "{\"op\":" + std::string(127, '[') + std::string(127, ']') + "}",
    "{\"op\":" + std::string(128, '[') + std::string(128, ']') + "}"};

TEST(RequestParser, ReadsAsTheReaderDoesInAnyPieces) {
  for (const std::string& text : kWhole) {
    SCOPED_TRACE(text);
    const std::optional<json> expected = ::json::read_value(text);
    for (std::size_t piece : {std::size_t{0}, std::size_t{1}, std::size_t{2}, std::size_t{7}}) {
      const std::optional<json> got = parse(text, piece);
      ASSERT_EQ(got.has_value(), expected.has_value()) << "pieces of " << piece;
      if (!got || text.find('[', 1) != std::string::npos) continue;  // deep ones are pruned
      EXPECT_EQ(*got, *expected) << "pieces of " << piece;
      // The same number kinds, not only equal values.
      EXPECT_EQ(got->dump(), expected->dump());
    }
  }
}

TEST(RequestParser, KeepsWhatTheOpsRead) {
  const struct {
    const char* text;
    const char* kept;
  } cases[] = {
      // Keys no op reads: the first three, each with 0; known ones always.
      {R"({"a":[1],"b":{"c":2},"a":"x","d":3,"e":4,"op":"o"})", R"({"a":0,"b":0,"d":0,"op":"o"})"},
      {R"({"expect":{"name":"n","junk":[1,2],"region":[1,2,3,4]}})",
       R"({"expect":{"junk":0,"name":"n","region":[1,2,3,4]}})"},
      // Arrays: five entries; containers deeper than the request's own lists are empty.
      {R"({"template":[1,2,3,4,5,6,7],"region":[[1,[2]],{"x":1}]})",
       R"({"region":[[1,[]],{}],"template":[1,2,3,4,5]})"},
      {R"({"expect":{"region":{"name":1},"role":[[1]]}})",
       R"({"expect":{"region":{},"role":[[]]}})"},
      {R"([{"op":{"op":1}},2,3,4,5,6])", R"([{"op":{}},2,3,4,5])"},
      // A later duplicate replaces a kept container.
      {R"({"expect":{"name":"a"},"expect":7})", R"({"expect":7})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const std::optional<json> got = parse(c.text);
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(*got, json::parse(c.kept));
  }
}

// Random texts over JSON's own characters: valid ones, and ones a byte or two away.
TEST(RequestParser, RandomTextsAreJudgedAsTheReaderJudgesThem) {
  std::mt19937 random(7);
  const std::string alphabet = "{}[],:\"\\ 0123456789-+.eEtrufalsn\xC3\xA9ux";
  const auto pick = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
  std::function<std::string(int)> value = [&](int depth) -> std::string {
    switch (pick(depth > 3 ? 5 : 7)) {
      case 0:
        return std::to_string(static_cast<int>(random() % 2000) - 1000);
      case 1:
        return pick(2) ? "1.25e-3" : "-0";
      case 2:
        return pick(2) ? "true" : "null";
      case 3:
        return "\"s\\u00e9\\n\"";
      case 4:
        return "\"op\"";
      case 5: {
        std::string a = "[";
        for (std::size_t i = pick(7); i > 0; --i) a += value(depth + 1) + (i > 1 ? "," : "");
        return a + "]";
      }
      default: {
        std::string o = "{";
        for (std::size_t i = pick(5); i > 0; --i) {
          o += (pick(2) ? "\"op\":" : "\"k\":") + value(depth + 1) + (i > 1 ? "," : "");
        }
        return o + "}";
      }
    }
  };
  int valid = 0;
  for (int round = 0; round < 20000; ++round) {
    std::string text = value(0);
    for (std::size_t edits = pick(3); edits > 0; --edits) {
      const std::size_t at = pick(text.size() + 1);
      if (pick(2) && at < text.size()) {
        text.erase(at, 1);
      } else {
        text.insert(at, 1, alphabet[pick(alphabet.size())]);
      }
    }
    if (!simdjson::validate_utf8(text.data(), text.size())) continue;  // the line reader's part
    const bool expected = ::json::read_value(text).has_value();
    valid += expected;
    ASSERT_EQ(parse(text, 1 + pick(9)).has_value(), expected) << text;
  }
  EXPECT_GT(valid, 5000);
  EXPECT_LT(valid, 19000);
}

}  // namespace
}  // namespace cli_test
