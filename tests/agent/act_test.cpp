// Actions and window operations: the local checks in their order, what is sent, and what
// happens to the frame id and the decoder.
#include <gtest/gtest.h>

#include "fake_host.h"
#include "json/writer.h"

namespace agent_test {
namespace {

using nlohmann::json;

// Builds the one reply line that gives a session its frame id and control list. The nested braces
// follow nlohmann's rule that a list of pairs led by strings becomes an object, while the four
// plain numbers of the rect stay an array.
std::string snapshot_line(const json& controls, const std::string& frame = "F") {
  json reply = {{"controls", controls},
                {"controls_only", true},
                {"frame", frame},
                {"ok", true},
                {"window", {{"rect", {0, 0, 640, 480}}, {"title", "Form"}, {"xid", 7}}}};
  return ::json::write(reply) + "\n";
}

// Each entry is there for one rule: "bare" has no actions list, "flag" carries the string "true"
// where a boolean is needed, and "twice" appears first disabled and then enabled, so a lookup that
// stops at the first matching id would refuse it.
const json kControls = json::parse(R"([
  {"id":"name","enabled":true,"actions":["set_text"]},
  {"id":"go","enabled":true,"actions":["invoke"]},
  {"id":"off","enabled":false,"actions":["invoke"]},
  {"id":"bare","enabled":true},
  {"id":"flag","enabled":"true","actions":["invoke"]},
  {"id":"twice","enabled":false,"actions":["invoke"]},
  {"id":"twice","enabled":true,"actions":["invoke"]}
])");

// A session whose agent holds frame id "F" and the controls above.
struct Observed : Session {
  // Two replies are queued: the observation takes the first, and the second waits for an action
  // that gets sent. The host has therefore recorded one request when a test body starts. The check
  // is an EXPECT because gtest's ASSERT macros cannot be used in a constructor.
  explicit Observed(const json& controls = kControls) {
    host->reply(snapshot_line(controls));
    host->reply("{\"ok\":true}\n");
    EXPECT_TRUE(agent.observe_controls().ok());
  }
};

// Here n counts pieces, not bytes, which lets the length cases tell a limit in characters from one
// in bytes.
std::string repeat(std::string_view piece, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += piece;
  return out;
}

TEST(Act, ChecksInOrderAndSendsOnlyWhatPasses) {
  const std::string sent;  // empty expectation: the request goes to the host
  const struct {
    const char* frame;
    const char* id;
    const char* op;
    // No value and an empty value are different cases: set_text without a value is an
    // invalid_action, with "" an invalid_text.
    std::optional<std::string> value;
    std::string expected;
  } cases[] = {
      {"F", "name", "set_text", "hello", sent},
      {"F", "go", "invoke", std::nullopt, sent},
      {"F", "twice", "invoke", std::nullopt, sent},  // the first control meeting all rules
      {"G", "name", "click", "x", "expired_frame"},  // the frame is checked first
      {"F", "go", "invoke", "x", "invalid_action"},
      {"F", "name", "set_text", std::nullopt, "invalid_action"},
      {"F", "go", "click", std::nullopt, "invalid_action"},
      {"F", "", "invoke", std::nullopt, "invalid_action"},
      {"F", "off", "invoke", std::nullopt, "invalid_action"},
      {"F", "bare", "invoke", std::nullopt, "invalid_action"},
      {"F", "flag", "invoke", std::nullopt, "invalid_action"},
      {"F", "name", "invoke", std::nullopt, "invalid_action"},
      {"F", "missing", "invoke", std::nullopt, "invalid_action"},
      {"F", "go", "set_text", "x", "invalid_action"},
      {"F", "name", "set_text", std::string(256, 'a'), sent},
      {"F", "name", "set_text", std::string(257, 'a'), "invalid_text"},
      {"F", "name", "set_text", repeat("\xC3\xA9", 256), sent},  // 256 characters, 512 bytes
      {"F", "name", "set_text", repeat("\xE6\x96\x87", 257), "invalid_text"},
      {"F", "name", "set_text", "\xF0\x9F\x98\x80 \xE6\x96\x87", sent},
      {"F", "name", "set_text",
       "a\xC2\xA0"
       "b",
       sent},  // U+00A0
      {"F", "name", "set_text", "", "invalid_text"},
      {"F", "name", "set_text", "a\tb", "invalid_text"},
      {"F", "name", "set_text", "a\nb", "invalid_text"},
      {"F", "name", "set_text", "a\x7f", "invalid_text"},
      {"F", "name", "set_text", "a\xC2\x85", "invalid_text"},  // U+0085
      {"F", "name", "set_text", "a\xC2\x9F", "invalid_text"},  // U+009F
      {"F", "name", "set_text", "a\xC3", "invalid_text"},      // cut UTF-8
      {"F", "name", "set_text", "\xC0\xAF", "invalid_text"},   // overlong
  };
  for (const auto& c : cases) {
    // The value is cut to 12 bytes so that the long texts do not flood a failure message.
    SCOPED_TRACE(std::string(c.id) + " " + c.op + " " + c.value.value_or("(none)").substr(0, 12));
    // Every case needs a fresh session, since act() uses up the frame id whatever its outcome.
    Observed s;
    const std::optional<std::string_view> value =
        c.value ? std::optional<std::string_view>(*c.value) : std::nullopt;
    const auto r = s.agent.act(c.frame, c.id, c.op, value);
    // A local refusal is still an ok() result: the error code travels in the JSON value, in the
    // shape of a host's reply.
    ASSERT_TRUE(r.ok());
    EXPECT_FALSE(s.agent.frame_id().has_value());
    if (c.expected.empty()) {
      EXPECT_EQ(r.value(), json::parse(R"({"ok":true})"));
      // Request 0 is the observation and request 1 the action; the ASSERT keeps the index below in
      // range.
      ASSERT_EQ(s.host->requests.size(), 2u);
      // A missing value goes out as an explicit null, not as an absent key.
      json request = {{"frame", c.frame},
                      {"id", c.id},
                      {"op", c.op},
                      {"token", kToken},
                      {"value", c.value ? json(*c.value) : json(nullptr)}};
      EXPECT_EQ(s.host->requests[1], ::json::write(request) + "\n");
    } else {
      EXPECT_EQ(r.value(), json({{"error", c.expected}, {"ok", false}}));
      EXPECT_EQ(s.host->requests.size(), 1u);
    }
  }
}

TEST(Act, TheFrameIdIsSingleUse) {
  {
    Observed s;
    ASSERT_TRUE(s.agent.act("F", "go", "invoke", std::nullopt).ok());
    const auto again = s.agent.act("F", "go", "invoke", std::nullopt);
    EXPECT_EQ(again.value(), json({{"error", "expired_frame"}, {"ok", false}}));
    // The observation and the first invoke; the repeat was answered locally.
    EXPECT_EQ(s.host->requests.size(), 2u);
  }
  {
    // A wrong id destroys the valid one.
    Observed s;
    // Differs from the held id only in case, so the comparison must be exact.
    EXPECT_EQ(s.agent.act("f", "go", "invoke", std::nullopt).value()["error"], "expired_frame");
    EXPECT_EQ(s.agent.act("F", "go", "invoke", std::nullopt).value()["error"], "expired_frame");
    EXPECT_EQ(s.host->requests.size(), 1u);
  }
  {
    // A refused action consumes it as well.
    Observed s;
    EXPECT_EQ(s.agent.act("F", "off", "invoke", std::nullopt).value()["error"], "invalid_action");
    EXPECT_EQ(s.agent.act("F", "go", "invoke", std::nullopt).value()["error"], "expired_frame");
  }
  {
    // With no observation there is no id to match, and an empty frame string must not pass as
    // equal to that absence.
    Session never_observed;
    EXPECT_EQ(never_observed.agent.act("", "go", "invoke", std::nullopt).value()["error"],
              "expired_frame");
  }
}

TEST(Act, AnEmptyControlListOffersNothing) {
  // The observation still yields frame "F", so the refusal comes from the control lookup and not
  // from the frame check.
  Observed s(json::array());
  EXPECT_EQ(s.agent.act("F", "go", "invoke", std::nullopt).value()["error"], "invalid_action");
}

TEST(WindowOps, AreOutsideAnInvitedSession) {
  const json outside = {{"error", "outside_scope"}, {"ok", false}};
  {
    Observed s;
    EXPECT_EQ(s.agent.list_windows().value(), outside);
    // Listing windows is the one operation here that leaves the frame id and controls usable; the
    // blocks below expect both gone even though the operation is refused.
    EXPECT_EQ(s.agent.frame_id(), "F");
    EXPECT_FALSE(s.agent.decoder().controls().is_null());
  }
  {
    Observed s;
    EXPECT_EQ(s.agent.select_window(5).value(), outside);
    EXPECT_FALSE(s.agent.frame_id().has_value());
    EXPECT_TRUE(s.agent.decoder().controls().is_null());
  }
  {
    Observed s;
    // Zero is rejected as an xid before scope is considered, hence a different error from the one
    // for window 5.
    EXPECT_EQ(s.agent.select_window(0).value(), json({{"error", "invalid_xid"}, {"ok", false}}));
    EXPECT_FALSE(s.agent.frame_id().has_value());
    EXPECT_TRUE(s.agent.decoder().controls().is_null());
  }
  {
    Observed s;
    EXPECT_EQ(s.agent.focus_window().value(), outside);
    EXPECT_FALSE(s.agent.frame_id().has_value());
    EXPECT_TRUE(s.agent.decoder().controls().is_null());
    EXPECT_EQ(s.host->requests.size(), 1u);  // none of them was sent
  }
}

TEST(Release, NeedsNoConnection) {
  const json released = {{"observe_required", true}, {"ok", true}};
  Observed s;
  EXPECT_EQ(s.agent.release(), released);
  EXPECT_FALSE(s.agent.frame_id().has_value());
  EXPECT_TRUE(s.agent.decoder().controls().is_null());

  // A null channel gives an agent that is closed from the start.
  agent::Agent closed = agent::Agent::with_channel(nullptr, kToken);
  EXPECT_FALSE(closed.is_open());
  EXPECT_EQ(closed.release(), released);
  EXPECT_TRUE(failed_with(closed.observe(), "session closed"));
  // The failed observe in between must not change what release answers.
  EXPECT_EQ(closed.release(), released);
}

}  // namespace
}  // namespace agent_test
