// An AI session's requests as the sharing side reads them, the texts set_text may write,
// and an agent's actions turned into input on a recording sink.
#include <gtest/gtest.h>

#include <variant>

#include "host/ai_actions.h"
#include "host/ai_requests.h"
#include "recording_sink.h"

namespace {

using host::AiOp;
using nlohmann::json;

// A case passes either as a parsed request with the right op or as an error text, so one table
// covers accepted and refused lines.
TEST(AiRequests, ReadsEachOpAndRefusesMalformedLines) {
  struct Case {
    const char* line;
    // The alternative held picks the check: an AiOp means the line must parse, a string_view is
    // the exact error expected.
    std::variant<AiOp, std::string_view> expected;
  };
  // An op that is a string but not one the session acts on still parses, as other, even without a
  // token; an op that is missing or not a string is invalid. controls_only set to false reads the
  // same as leaving it out. An action needs its frame, and a null value passes for invoke while a
  // number fails for set_text.
  const Case cases[] = {
      {R"({"base":null,"control_base":null,"op":"live","token":"t"})", AiOp::live},
      {R"({"controls_only":true,"op":"live","token":"t"})", AiOp::controls},
      {R"({"controls_only":false,"op":"live","token":"t"})", AiOp::live},
      {R"({"frame":"f1","id":"b","op":"invoke","token":"t","value":null})", AiOp::invoke},
      {R"({"frame":"f1","id":"b","op":"set_text","token":"t","value":"x"})", AiOp::set_text},
      {R"({"op":"list_windows","token":"t"})", AiOp::other},
      {R"({"op":"select_window","xid":5})", AiOp::other},
      {R"({"op":5,"token":"t"})", "invalid_request"},
      {R"({"token":"t"})", "invalid_request"},
      {R"([1,2])", "invalid_request"},
      {R"({"op":"live")", "invalid_request"},
      {R"({"id":"b","op":"invoke","token":"t"})", "invalid_request"},
      {R"({"frame":"f1","id":7,"op":"invoke","token":"t"})", "invalid_request"},
      {R"({"frame":"f1","id":"b","op":"set_text","value":3})", "invalid_request"},
  };
  for (const Case& c : cases) {
    const auto read = host::readAiRequest(c.line);
    // The ASSERT on the held alternative comes before std::get, which would throw on the wrong one
    // and end the whole table.
    if (const auto* op = std::get_if<AiOp>(&c.expected)) {
      ASSERT_TRUE(std::holds_alternative<host::AiRequest>(read)) << c.line;
      EXPECT_EQ(std::get<host::AiRequest>(read).op, *op) << c.line;
    } else {
      ASSERT_TRUE(std::holds_alternative<std::string_view>(read)) << c.line;
      EXPECT_EQ(std::get<std::string_view>(read), std::get<std::string_view>(c.expected));
    }
  }
}

TEST(AiRequests, KeepsTheFieldsOfAnAction) {
  const auto read = host::readAiRequest(
      R"({"base":12,"frame":"f9","id":"name","op":"set_text","token":"abc","value":"hé"})");
  const auto& request = std::get<host::AiRequest>(read);
  EXPECT_EQ(request.token, "abc");
  EXPECT_EQ(request.frame, "f9");
  EXPECT_EQ(request.id, "name");
  EXPECT_EQ(request.value, "hé");
  EXPECT_TRUE(request.valueGiven);
  // Taken by value, because the variant returned by the call is a temporary that is gone after
  // this statement.
  const auto live = std::get<host::AiRequest>(
      host::readAiRequest(R"({"base":12,"control_base":11,"op":"live"})"));
  EXPECT_EQ(live.base, 12u);
  EXPECT_EQ(live.controlBase, 11u);
  // A negative base does not refuse the line: like a null one it leaves the field empty.
  const auto signedBase = std::get<host::AiRequest>(
      host::readAiRequest(R"({"base":-1,"control_base":null,"op":"live"})"));
  EXPECT_FALSE(signedBase.base);
  EXPECT_FALSE(signedBase.controlBase);
}

// Refused are empty text, control characters (tab, line feed, DEL and U+0085) and bytes that are
// not valid UTF-8: a stray 0xFF, a cut-off sequence, an encoded surrogate and an overlong form.
// The no-break space U+00A0 is allowed.
TEST(AiRequests, TextsSetTextMayWrite) {
  const std::string longest(256, 'a');
  const struct {
    std::string text;
    bool allowed;
  } cases[] = {
      {"hello", true},         {"\xC2\xA0", true},  {"汉字 ✓", true}, {longest, true},
      {longest + "a", false},  {"", false},         {"a\tb", false},  {"a\nb", false},
      {"\x7F", false},         {"\xC2\x85", false}, {"\xFF", false},  {"\xC3", false},
      {"\xED\xA0\x80", false}, {"\xC0\xAF", false},
  };
  for (const auto& c : cases) EXPECT_EQ(host::aiTextAllowed(c.text), c.allowed) << c.text;
  // 256 characters are counted, not bytes.
  std::string wide;
  // Three bytes a character, so 768 bytes in all: a limit on bytes would refuse this text.
  for (int i = 0; i < 256; ++i) wide += "字";
  EXPECT_TRUE(host::aiTextAllowed(wide));
}

// Two controls share the id "go" and the disabled one comes first, so a lookup that stops at the
// first matching id picks the wrong one. "Far" lies outside the area the action tests share.
json controls() {
  return json::parse(R"([
    {"actions":["invoke"],"enabled":false,"id":"go","name":"Go","rect":[10,10,20,10]},
    {"actions":["invoke"],"enabled":true,"id":"go","name":"Go","rect":[110,60,20,10]},
    {"actions":["set_text"],"enabled":true,"id":"field","name":"Name","rect":[100,80,40,20]},
    {"actions":["invoke"],"enabled":true,"id":"far","name":"Far","rect":[900,900,20,10]}
  ])");
}

TEST(AiActions, FindsTheEnabledControlThatOffersTheOp) {
  const json list = controls();
  ASSERT_NE(host::actionTarget(list, "go", "invoke"), nullptr);
  // An x of 110 identifies the second "go"; the disabled one is at 10.
  EXPECT_EQ((*host::actionTarget(list, "go", "invoke"))["rect"][0], 110);
  EXPECT_EQ(host::actionTarget(list, "go", "set_text"), nullptr);
  EXPECT_EQ(host::actionTarget(list, "missing", "invoke"), nullptr);
  EXPECT_EQ(host::actionTarget(list, "", "invoke"), nullptr);
  EXPECT_EQ(host::actionTarget(json::array(), "go", "invoke"), nullptr);
}

TEST(AiActions, InvokeClicksTheCentreAndSetTextReplacesTheText) {
  const json list = controls();
  const host::ShareArea area{100, 50, 200, 100};
  hosttest::Recorder sink;
  ASSERT_TRUE(host::carryOut(list[1], AiOp::invoke, {}, area, true, sink));
  // The centre of [110,60,20,10] is 110 + 20/2 = 120 and 60 + 10/2 = 65, not shifted by the area's
  // origin.
  EXPECT_EQ(sink.take(), (std::vector<std::string>{"move 120,65", "button 1 down", "button 1 up"}));

  // 40 bytes of text travel in two pieces, cut between characters.
  const std::string text = std::string(31, 'x') + "é" + std::string(7, 'y');
  ASSERT_TRUE(host::carryOut(list[2], AiOp::set_text, text, area, true, sink));
  const std::vector<std::string> events = sink.take();
  // Three events for the click that focuses the field, four for the key chord, then a press and a
  // release for each of 31 + 1 + 7 = 39 characters: 85 in all.
  ASSERT_EQ(events.size(), 3u + 4u + 2u * 39u);
  EXPECT_EQ(events[0], "move 120,90");
  // Control_L with "a" selects the old content, so the typed text replaces it instead of being
  // added to it.
  EXPECT_EQ(std::vector<std::string>(events.begin() + 3, events.begin() + 7),
            (std::vector<std::string>{"sym ffe3 down", "sym 61 down", "sym 61 up", "sym ffe3 up"}));
  // After 31 characters of two events each comes é, sent as one key symbol; its two bytes are the
  // 32nd and 33rd of the text, so a cut after 32 bytes would break it.
  EXPECT_EQ(events[7 + 31 * 2], "sym e9 down");
}

TEST(AiActions, RefusesWithoutInputWhenNotAllowedOrOutside) {
  const json list = controls();
  const host::ShareArea area{100, 50, 200, 100};
  hosttest::Recorder sink;
  const struct {
    // A reference into the list, which therefore has to outlive the table.
    const json& control;
    AiOp op;
    std::string text;
    bool act;
    host::AiRefusal refusal;
  } cases[] = {
      {list[1], AiOp::invoke, "", false, host::AiRefusal::read_only},
      {list[3], AiOp::invoke, "", true, host::AiRefusal::invalid_action},
      {list[2], AiOp::set_text, "a\nb", true, host::AiRefusal::invalid_text},
      {list[2], AiOp::live, "", true, host::AiRefusal::invalid_action},
  };
  for (const auto& c : cases) {
    const auto done = host::carryOut(c.control, c.op, c.text, area, c.act, sink);
    ASSERT_FALSE(done);
    EXPECT_EQ(done.error(), c.refusal);
  }
  // Checked once after the loop: no refused case may have left even a pointer move behind.
  EXPECT_TRUE(sink.take().empty());
  sink.failing = true;
  // The same call succeeds in the test above, so the failing sink alone accounts for the error.
  const auto failed = host::carryOut(list[1], AiOp::invoke, {}, area, true, sink);
  ASSERT_FALSE(failed);
  EXPECT_EQ(host::code(failed.error()), "action_failed");
}

}  // namespace
