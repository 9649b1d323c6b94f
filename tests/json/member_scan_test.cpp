/*
 * Holds the member scan to the verdict of Reader on the same text. `trim` lets the scan blank
 * unwanted members in place and record where the wanted ones stand; the edited text is then parsed
 * again and compared with what the original holds under those keys. Slots in `found` follow the
 * order of `kKeys` and are read against the edited text, so the two travel together. The last test
 * covers a separate search through decoded strings.
 */
#include "json/member_scan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "json/reader.h"

namespace {

using json::MemberText;
using json::Scan;

const std::string_view kKeys[] = {"a", "b", "ok"};

struct Trimmed {
  Scan scan;
  std::string text;
  std::vector<MemberText> found;
};

Trimmed trim(std::string text) {
  // One slot per key has to exist before the scan fills them by index. The scan edits the struct's
  // own text, so a caller's string stays intact for comparison.
  Trimmed t{Scan::invalid, std::move(text), std::vector<MemberText>(std::size(kKeys))};
  t.scan = json::scan_members(t.text, kKeys, t.found);
  return t;
}

// The object restricted to the wanted keys, as Reader reads it.
nlohmann::json restricted(const nlohmann::json& object) {
  nlohmann::json out = nlohmann::json::object();
  for (std::string_view key : kKeys) {
    const auto it = object.find(std::string(key));
    // Absent keys are skipped; adding them as null would make the result differ from the trimmed
    // text.
    if (it != object.end()) out[std::string(key)] = *it;
  }
  return out;
}

// Texts Reader accepts or refuses; the scan must judge each one alike, wherever it stands.
const std::string_view kValues[] = {
    R"("\ud800\udc00")",
    R"("\uDBFF\uDFFF")",
    R"("\u0000")",
    "\"\x7f\"",
    "\"\xc3\xa9\"",
    R"("\\\"\/\b\f\n\r\t")",
    "1E+2",
    "-0.0e-0",
    "-0",
    "18446744073709551616",
    "1e400",
    "[]",
    "{}",
    R"([{"k":[null,true,false]}])",
    R"({"a":{"a":1},"a":2})",
    // refused
    R"("\ud800")",
    R"("\udc00")",
    R"("\ud800x")",
    R"("\ud800\u0041")",
    R"("\ud800\ud800")",
    R"("\udc00\ud800")",
    "\"\x01\"",
    "\"a\tb\"",
    R"("\x")",
    R"("\u12")",
    R"("\uzzzz")",
    R"("\'")",
    "\"\xc3\"",
    "\"\xed\xa0\x80\"",
    "1.",
    "01",
    "-",
    "1e",
    ".5",
    "+1",
    "tru",
    "nul",
    "truex",
    "[1,]",
    R"({"a":1,})",
    "[1 2]",
    R"({"a" 1})",
    R"({1:2})",
    "\"abc",
    "[",
    "]",
    "",
};

TEST(MemberScan, JudgesValidityAsReaderDoes) {
  for (std::string_view value : kValues) {
    for (const std::string& text :
         {R"({"ok":true,"unused":)" + std::string(value) + "}",
          R"({"a":)" + std::string(value) + R"(,"zz":0})", "[" + std::string(value) + "]"}) {
      // The expected verdict is taken for each whole text, since the place of a value matters: the
      // empty one is refused as a member but makes the valid array `[]`.
      const bool valid = json::read_value(text).has_value();
      const Trimmed t = trim(text);
      EXPECT_EQ(t.scan != Scan::invalid, valid) << text;
      if (!valid || t.scan != Scan::object) continue;
      const auto after = json::read_value(t.text);
      ASSERT_TRUE(after.has_value()) << t.text;
      EXPECT_EQ(*after, restricted(*json::read_value(text))) << text;
    }
  }
}

TEST(MemberScan, KeepsTheLastWantedMembersAndBlanksTheRest) {
  const std::string text =
      R"( { "junk" : [1,{"a":2}] , "a":1,"b" :{"c":[3,"x"]},"\u0061":  2 ,"d":"x", "ok":true} )"
      "\n";
  const Trimmed t = trim(text);
  ASSERT_EQ(t.scan, Scan::object);
  // Unwanted members are overwritten, not cut out, so the length must not change.
  EXPECT_EQ(t.text.size(), text.size());
  EXPECT_EQ(*json::read_value(t.text),
            nlohmann::json::parse(R"({"a":2,"b":{"c":[3,"x"]},"ok":true})"));
  EXPECT_EQ(t.found[0].in(t.text), "2");
  EXPECT_EQ(t.found[0].values, 1u);
  EXPECT_EQ(t.found[1].in(t.text), R"({"c":[3,"x"]})");
  // Counts the object, its array, 3 and "x"; the key `c` is not a value.
  EXPECT_EQ(t.found[1].values, 4u);
  EXPECT_EQ(t.text.find("junk"), std::string::npos);
  EXPECT_EQ(t.text.find("\"d\""), std::string::npos);

  // Nothing wanted: an empty object. Not an object: nothing changes.
  Trimmed none = trim(R"({"x":[1,2],"y":{}})");
  ASSERT_EQ(none.scan, Scan::object);
  EXPECT_EQ(*json::read_value(none.text), nlohmann::json::object());
  EXPECT_FALSE(none.found[0].present());
  EXPECT_EQ(trim(R"([{"a":1}])").text, R"([{"a":1}])");
  EXPECT_EQ(trim(R"([{"a":1}])").scan, Scan::not_object);
}

TEST(MemberScan, DropsMembersWithTheirCommas) {
  // The order of `kKeys` is not that of the text: 0 drops `a` from the middle, 1 drops `b` at the
  // end and 2 drops `ok` at the start, so the comma is tried on each side.
  for (std::size_t drop = 0; drop < 3; ++drop) {
    Trimmed t = trim(R"({"ok":true,"x":0,"a":[1],"b":{"c":2}})");
    ASSERT_EQ(t.scan, Scan::object);
    json::drop_member(t.text, t.found, drop);
    EXPECT_FALSE(t.found[drop].present());
    nlohmann::json expected = nlohmann::json::parse(R"({"a":[1],"b":{"c":2},"ok":true})");
    expected.erase(std::string(kKeys[drop]));
    const auto after = json::read_value(t.text);
    ASSERT_TRUE(after.has_value()) << t.text;
    EXPECT_EQ(*after, expected) << t.text;
    // The slots of the other two must still be right after the first drop, and no comma may remain
    // once the object is empty.
    json::drop_member(t.text, t.found, (drop + 1) % 3);
    json::drop_member(t.text, t.found, (drop + 2) % 3);
    EXPECT_EQ(*json::read_value(t.text), nlohmann::json::object()) << t.text;
  }
}

TEST(MemberScan, NestingLimitAsReader) {
  for (std::size_t depth : {json::kMaxDepth - 1, json::kMaxDepth, json::kMaxDepth + 1}) {
    // The root object is one level; the unused member's arrays make up the rest.
    const std::string text =
        R"({"ok":true,"x":)" + std::string(depth - 1, '[') + std::string(depth - 1, ']') + "}";
    EXPECT_EQ(trim(text).scan != Scan::invalid, json::read_value(text).has_value()) << depth;
  }
}

TEST(MemberScan, LongStringsAreCheckedThroughout) {
  std::string body(100'000, 'x');
  const std::string good = R"({"ok":true,"x":")" + body + "\"}";
  EXPECT_EQ(trim(good).scan, Scan::object);
  // 0 and 99,999 are the two ends of the string; 15 and 16 stand on either side of its first
  // 16-byte boundary.
  for (std::size_t at : {std::size_t{0}, std::size_t{15}, std::size_t{16}, std::size_t{99'999}}) {
    std::string bad = body;
    bad[at] = '\x1f';
    EXPECT_EQ(trim(R"({"ok":true,"x":")" + bad + "\"}").scan, Scan::invalid) << at;
  }
}

TEST(DecodedTextsHold, FindsANeedleOnlyOnceEscapesAreDecoded) {
  // In `across` below, the escape decodes to one byte and 4,088 x follow, so the needle starts at
  // decoded offset 4,089: seven of its bytes lie before 4,096 and nine after.
  const std::string needle = "0123456789abcdef";
  // A long escaped string with the needle across the decoder's window of 4 KiB.
  std::string across = "\\n" + std::string(4096 - 1 - 7, 'x') + needle + std::string(5000, 'y');
  const struct {
    std::string text;
    bool holds;
  } cases[] = {
      {R"({"a":"\u0030123456789abcdef"})", true},
      {R"({"\u0030123456789abcdef":1})", true},
      {R"([1,{"b":[" \t0123456789abcdef"]}])", true},
      {R"({"a":"\ud83d\ude000123456789abcdef"})", true},
      {"{\"a\":\"" + across + "\"}", true},
      {R"({"a":"0123456789abcdef"})", false},  // no escape: the raw text is the caller's
      {R"({"a":"\u0030123456789abcde"})", false},
      {R"({"a":"\u0030123456789abcdef",})", false},  // not JSON
  };
  for (const auto& c : cases) {
    EXPECT_EQ(json::decoded_texts_hold(c.text, needle), c.holds) << c.text.substr(0, 60);
  }
}

}  // namespace
