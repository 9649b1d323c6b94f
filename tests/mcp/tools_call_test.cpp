// tools/call on an agent connected over TLS to the synthetic host.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base64/base64.h"
#include "host_session.h"
#include "png/png_reader.h"
#include "tools/mcp/tools.h"

namespace {

using mcp_test::error_text;
using mcp_test::parse;
using mcp_test::structured_value;
using nlohmann::json;

// Calls mcp::call directly, without the request loop, on an agent connected to the synthetic host.
// The call helper parses the params text, and the fixture's helpers unwrap the result, which is a
// structured value, an error text, or the text and picture of an observation. Most scenarios turn
// on the frame id: an observation provides it, an action names it and spends it, so a test has to
// observe again before the next action. What really reached the host is read from its request log,
// controls and picture, and faults are queued on it with push.
const char* const kUnknown = "unknown tool or invalid arguments";

// Takes the params member of a request, not the whole message. Text that is not valid JSON records
// a failure in parse and reaches the tool as null.
json call(agent::Agent& agent, const std::string& params) {
  return mcp::call(agent, parse(params));
}

// Observes and returns the frame id, checking the observe result's two items.
std::string observe(mcp_test::HostSession& s) {
  const json result = call(*s.agent, R"({"name":"remote_observe"})");
  const json& content = result["content"];
  if (content.size() != 2) {
    // The output is cut to 300 characters because a result may hold a whole picture in base64.
    ADD_FAILURE() << ::json::write(result).substr(0, 300);
    // The empty string is the sign of failure, which callers can test with empty().
    return {};
  }
  return parse(content[0]["text"].get<std::string>()).value("frame", "");
}

TEST(ToolCall, UnknownNamesAndNonEmptyArgumentsOfArgumentlessTools) {
  mcp_test::HostSession s;
  ASSERT_TRUE(s.ready());
  // Names must match exactly, with no change of case, no spaces and no trailing NUL, which a C
  // string comparison would overlook. Tools without arguments refuse a non-object as well as an
  // object with members, so [] fails where {} would pass. For remote_select_window the object must
  // have exactly one member; if it does, a wrong one gets the xid message instead, as a later test
  // shows.
  for (const char* params : {
           "null",
           "[]",
           "\"remote_observe\"",
           "{}",
           R"({"name":null})",
           R"({"name":5})",
           R"({"name":"Remote_observe"})",
           R"({"name":"REMOTE_RELEASE"})",
           R"({"name":" remote_observe"})",
           R"({"name":"remote_observe "})",
           R"({"name":"remote_observe\u0000"})",
           R"({"name":"remote_"})",
           R"({"arguments":{},"name":"remote_click"})",
           R"({"name":"remote_observe","arguments":{"x":1}})",
           R"({"name":"remote_observe","arguments":5})",
           R"({"name":"remote_observe","arguments":[]})",
           R"({"name":"remote_observe","arguments":""})",
           R"({"name":"remote_release","arguments":{"now":true}})",
           R"({"name":"remote_list_windows","arguments":{"all":true}})",
           R"({"name":"remote_focus_window","arguments":[1]})",
           R"({"name":"remote_select_window"})",
           R"({"name":"remote_select_window","arguments":null})",
           R"({"name":"remote_select_window","arguments":{}})",
           R"({"name":"remote_select_window","arguments":5})",
           R"({"name":"remote_select_window","arguments":{"xid":5,"raise":true}})",
       }) {
    EXPECT_EQ(error_text(call(*s.agent, params)), kUnknown) << params;
  }
  EXPECT_TRUE(s.host->requests().empty()) << "nothing reaches the host";
}

TEST(ToolCall, ObserveGivesMetadataTextAndThePictureAsBase64Png) {
  mcp_test::HostSession s({.width = 200, .height = 120});
  ASSERT_TRUE(s.ready());
  // Three ways of passing no arguments: absent, null and an empty object. They must give the same
  // kind of result.
  for (const char* params :
       {R"({"name":"remote_observe"})", R"({"name":"remote_observe","arguments":null})",
        R"({"arguments":{},"name":"remote_observe"})"}) {
    const json result = call(*s.agent, params);
    // An observation has neither structuredContent nor isError, so structured_value and error_text
    // do not apply to it.
    ASSERT_EQ(result.size(), 1u) << "only content";
    const json& content = result["content"];
    ASSERT_EQ(content.size(), 2u);

    const json& text = content[0];
    EXPECT_EQ(text.size(), 2u);
    EXPECT_EQ(text["type"], "text");
    const json metadata = parse(text["text"].get<std::string>());
    // Writing the parsed value again gives the same bytes only if the text was already in the
    // writer's compact form.
    EXPECT_EQ(text["text"].get<std::string>(), ::json::write(metadata)) << "compact form";
    EXPECT_EQ(metadata["ok"], true);
    EXPECT_EQ(metadata["frame"], s.agent->frame_id().value_or("<none>"));
    EXPECT_EQ(metadata["window"]["xid"], 4242);
    EXPECT_TRUE(metadata["controls"].is_array());
    EXPECT_EQ(metadata["stats"]["lossless"], true);

    const json& image = content[1];
    EXPECT_EQ(image.size(), 3u);
    EXPECT_EQ(image["type"], "image");
    EXPECT_EQ(image["mimeType"], "image/png");
    std::vector<std::uint8_t> file;
    ASSERT_TRUE(base64::decode(image["data"].get<std::string>(), file));
    png::Reader reader;
    ASSERT_TRUE(reader.open(file));
    EXPECT_EQ(reader.header().width, 200u);
    EXPECT_EQ(reader.header().height, 120u);
    // Colour type 6 is RGB with alpha; at 8 bits per channel that is 4 bytes per pixel, hence the
    // buffer of 200 * 120 * 4 = 96,000 bytes below.
    EXPECT_EQ(reader.header().color_type, 6);
    EXPECT_EQ(reader.header().bit_depth, 8);
    std::vector<std::uint8_t> rgba(200u * 120u * 4u);
    ASSERT_TRUE(reader.decode(rgba));
    EXPECT_TRUE(rgba == s.host->picture().rgba()) << "the picture the host shows";
  }
}

TEST(ToolCall, WindowToolsAreOutsideAnInvitedSession) {
  mcp_test::HostSession s;
  ASSERT_TRUE(s.ready());
  // nlohmann::json turns a braced list of pairs that start with strings into an object, so this is
  // {"error":"outside_scope","ok":false}.
  const json outside = {{"error", "outside_scope"}, {"ok", false}};
  // This is the single request the host may have seen by the end of the test.
  const std::string frame = observe(s);
  EXPECT_EQ(structured_value(call(*s.agent, R"({"name":"remote_list_windows"})")), outside);
  EXPECT_EQ(s.agent->frame_id(), frame) << "listing keeps the observed frame";
  EXPECT_EQ(structured_value(call(*s.agent, R"({"name":"remote_list_windows","arguments":{}})")),
            outside);
  EXPECT_EQ(structured_value(call(*s.agent, R"({"name":"remote_focus_window"})")), outside);
  EXPECT_EQ(
      structured_value(call(*s.agent, R"({"name":"remote_select_window","arguments":{"xid":5}})")),
      outside);
  // 4294967295 is the largest 32-bit value and is accepted as an xid; the list below begins its
  // upper refusals at 4294967296.
  EXPECT_EQ(structured_value(call(
                *s.agent, R"({"name":"remote_select_window","arguments":{"xid":4294967295}})")),
            outside);
  EXPECT_FALSE(s.agent->frame_id().has_value()) << "selecting forgets the frame";

  // The xid must be written as an integer: 5.0 and 1e2 are refused although their values are
  // whole, as is the string "5".
  for (const char* xid : {"0", "4294967296", "18446744073709551616", "-1", "5.0", "1e2", "\"5\"",
                          "null", "true", "[5]"}) {
    const std::string params =
        std::string(R"({"name":"remote_select_window","arguments":{"xid":)") + xid + "}}";
    EXPECT_EQ(error_text(call(*s.agent, params)), "expected a positive 32-bit xid") << xid;
  }
  // One member, as required, but under the wrong name, so the complaint is about the xid and not
  // about unknown arguments.
  EXPECT_EQ(error_text(call(*s.agent, R"({"name":"remote_select_window","arguments":{"id":5}})")),
            "expected a positive 32-bit xid");
  EXPECT_EQ(s.host->requests().size(), 1u) << "only the observation was sent";
}

TEST(ToolCall, ActChecksItsArgumentsThenLeavesTheRestToTheAgent) {
  mcp_test::HostSession s;
  ASSERT_TRUE(s.ready());
  const std::string frame = observe(s);
  ASSERT_FALSE(frame.empty());
  // The frame id with its quotes, ready to be pasted into the JSON fragments below.
  const std::string f = "\"" + frame + "\"";
  // Two stages of checking. A frame, control_id or op that is absent or not a string gives the
  // "missing" message, and this also covers arguments that are not an object. With those three in
  // place, a value that is neither a string nor null, or a member with another name, gives
  // "invalid arguments". Names are case-sensitive, so "Value" is refused even when it is null.
  const struct {
    std::string arguments;
    const char* message;
  } refused[] = {
      {"null", "missing frame, control_id or op"},
      {"{}", "missing frame, control_id or op"},
      {"[]", "missing frame, control_id or op"},
      {"\"x\"", "missing frame, control_id or op"},
      {R"({"control_id":"submit","op":"invoke"})", "missing frame, control_id or op"},
      {R"({"frame":)" + f + R"(,"op":"invoke"})", "missing frame, control_id or op"},
      {R"({"frame":)" + f + R"(,"control_id":"submit"})", "missing frame, control_id or op"},
      {R"({"frame":1,"control_id":"submit","op":"invoke"})", "missing frame, control_id or op"},
      {R"({"frame":)" + f + R"(,"control_id":null,"op":"invoke"})",
       "missing frame, control_id or op"},
      {R"({"frame":)" + f + R"(,"control_id":"submit","op":["invoke"]})",
       "missing frame, control_id or op"},
      {R"({"frame":)" + f + R"(,"control_id":"name","op":"set_text","value":5})",
       "invalid arguments"},
      {R"({"frame":)" + f + R"(,"control_id":"name","op":"set_text","value":["a"]})",
       "invalid arguments"},
      {R"({"frame":)" + f + R"(,"control_id":"submit","op":"invoke","expect":{"name":"x"}})",
       "invalid arguments"},
      {R"({"frame":)" + f + R"(,"control_id":"submit","op":"invoke","Value":null})",
       "invalid arguments"},
  };
  for (const auto& c : refused) {
    EXPECT_EQ(
        error_text(call(*s.agent, R"({"name":"remote_act","arguments":)" + c.arguments + "}")),
        c.message)
        << c.arguments;
  }
  // If a refusal had spent the frame, the valid action that follows could not succeed.
  EXPECT_EQ(s.agent->frame_id(), frame) << "server-side refusals spend nothing";

  // "value": null is no value; the action reaches the host and spends the frame.
  const json done = structured_value(
      call(*s.agent, R"({"name":"remote_act","arguments":{"frame":)" + f +
                         R"(,"control_id":"subscribe","op":"invoke","value":null}})"));
  EXPECT_EQ(done.value("ok", false), true) << ::json::write(done);
  // Looks at the host's own state, so an "ok" without any effect would not pass.
  EXPECT_EQ(s.host->controls()[1].value("checked", false), true);
  // The same action on the same frame is refused, which keeps a repeated call from toggling the
  // box back.
  const json again =
      structured_value(call(*s.agent, R"({"name":"remote_act","arguments":{"frame":)" + f +
                                          R"(,"control_id":"subscribe","op":"invoke"}})"));
  EXPECT_EQ(again, json({{"error", "expired_frame"}, {"ok", false}}));

  // The empty control id passes the server's checks; the agent refuses it.
  const std::string next = "\"" + observe(s) + "\"";
  // The refusal is a structured result with "invalid_action", unlike the error texts above: this
  // is how the agent's decisions are told apart from the server's.
  const json empty_id =
      structured_value(call(*s.agent, R"({"name":"remote_act","arguments":{"frame":)" + next +
                                          R"(,"control_id":"","op":"invoke"}})"));
  EXPECT_EQ(empty_id, json({{"error", "invalid_action"}, {"ok", false}}));

  // set_text with a value changes the host's field.
  const std::string third = "\"" + observe(s) + "\"";
  // The members come in another order than before, since JSON objects are unordered. A new frame
  // was taken for this action.
  const json typed = structured_value(
      call(*s.agent, R"({"name":"remote_act","arguments":{"value":"Ada","frame":)" + third +
                         R"(,"control_id":"name","op":"set_text"}})"));
  EXPECT_EQ(typed.value("ok", false), true) << ::json::write(typed);
  EXPECT_EQ(s.host->controls()[0].value("value", ""), "Ada");
}

TEST(ToolCall, ReleaseNeedsNoConnection) {
  mcp_test::HostSession s;
  ASSERT_TRUE(s.ready());
  // Gives the agent a frame to hold, so that the check after the release has something to show.
  observe(s);
  const json released = {{"observe_required", true}, {"ok", true}};
  EXPECT_EQ(structured_value(call(*s.agent, R"({"name":"remote_release"})")), released);
  EXPECT_FALSE(s.agent->frame_id().has_value());
  // Destroys the host while the agent lives on. From here on s.host is null and must not be used.
  s.host.reset();  // the host goes away
  EXPECT_EQ(structured_value(call(*s.agent, R"({"name":"remote_release","arguments":{}})")),
            released);
}

TEST(ToolCall, ClosedSessionGivesErrorResultsAndLocalToolsKeepWorking) {
  mcp_test::HostSession s;
  ASSERT_TRUE(s.ready());
  const std::string frame = observe(s);
  s.host->push(standin::AiFault::of(standin::AiFault::Kind::close));
  // The first failure carries the transport's own message, which is not fixed here; it must merely
  // be non-empty and differ from the text of later calls.
  const std::string first = error_text(call(*s.agent, R"({"name":"remote_observe"})"));
  EXPECT_NE(first, "session closed");
  EXPECT_FALSE(first.empty());
  EXPECT_EQ(error_text(call(*s.agent, R"({"name":"remote_observe"})")), "session closed");
  EXPECT_EQ(structured_value(call(*s.agent, R"({"name":"remote_list_windows"})")),
            json({{"error", "outside_scope"}, {"ok", false}}));
  // The frame was valid before the connection broke. The answer is "expired_frame" and not
  // "session closed", so losing the connection also ended the frame.
  EXPECT_EQ(
      structured_value(call(*s.agent, R"({"name":"remote_act","arguments":{"frame":")" + frame +
                                          R"(","control_id":"submit","op":"invoke"}})")),
      json({{"error", "expired_frame"}, {"ok", false}}));
  EXPECT_EQ(structured_value(call(*s.agent, R"({"name":"remote_release"})")).value("ok", false),
            true);
}

TEST(ToolCall, WaitsGetTheirArgumentsAsReceived) {
  mcp_test::HostSession s;
  ASSERT_TRUE(s.ready());
  // Null reaches wait_for, whose refusal is a structured result.
  const json no_query = structured_value(call(*s.agent, R"({"name":"remote_wait_for"})"));
  // The default is the opposite of the expected value, so a result without the member fails
  // instead of passing by accident.
  EXPECT_EQ(no_query.value("ok", true), false);
  EXPECT_EQ(no_query.value("error", ""), "invalid_query");
  EXPECT_EQ(structured_value(
                call(*s.agent, R"({"name":"remote_wait_for","arguments":{"name":"x","extra":1}})"))
                .value("error", ""),
            "invalid_query");

  observe(s);
  const json found = structured_value(call(
      *s.agent, R"({"name":"remote_wait_for","arguments":{"name":"Submit","role":"button"}})"));
  EXPECT_EQ(found.value("ok", false), true) << ::json::write(found);
  EXPECT_EQ(found["control"].value("id", ""), "submit");
  // The short timeout keeps the test quick. Running out of time is a structured result too, not an
  // error result.
  const json missing = structured_value(
      call(*s.agent, R"({"name":"remote_wait_for","arguments":{"name":"Nope","timeout_ms":100}})"));
  EXPECT_EQ(missing.value("error", ""), "wait_timeout") << ::json::write(missing);

  // Absent arguments become {} for wait_change (null would be refused).
  observe(s);
  // Changes the picture after the observation, so the wait has a difference to find. Scribbling
  // before observing would make the change part of the known picture.
  s.host->scribble({0, 0, 32, 32}, 7);
  const json changed = structured_value(call(*s.agent, R"({"name":"remote_wait_change"})"));
  EXPECT_EQ(changed.value("ok", false), true) << ::json::write(changed);
  // Arguments that are present but not an object are passed on as they are and refused by the
  // agent.
  EXPECT_EQ(structured_value(call(*s.agent, R"({"name":"remote_wait_change","arguments":5})"))
                .value("error", ""),
            "invalid_query");

  // locate: a template from the held picture, found again in a fresh frame.
  const json held = parse(
      call(*s.agent, R"({"name":"remote_observe"})")["content"][0]["text"].get<std::string>());
  // The sequence number comes from the observation just made and tells remote_locate which held
  // picture the template is taken from.
  const std::string base = std::to_string(held["stats"]["seq"].get<std::uint64_t>());
  const json located =
      structured_value(call(*s.agent, R"({"name":"remote_locate","arguments":{"base":)" + base +
                                          R"(,"template":[16,96,64,28]}})"));
  EXPECT_EQ(located.value("ok", false), true) << ::json::write(located);
  EXPECT_EQ(structured_value(call(*s.agent, R"({"name":"remote_locate"})")).value("ok", true),
            false);
}

TEST(ToolCall, ActAndWaitIsAlwaysAStructuredResult) {
  mcp_test::HostSession s;
  ASSERT_TRUE(s.ready());
  // Even with no arguments at all the refusal is structured, so a caller can read "verified" from
  // it.
  const json refused = structured_value(call(*s.agent, R"({"name":"remote_act_and_wait"})"));
  EXPECT_EQ(refused.value("ok", true), false);
  EXPECT_EQ(refused.value("verified", true), false);

  const std::string frame = observe(s);
  // Invoking submit makes the host show "Submit pressed", which is what satisfies the expectation.
  // "acknowledged" reports that the host accepted the action, "verified" that the expected control
  // was then seen.
  const json verified = structured_value(
      call(*s.agent,
           R"({"name":"remote_act_and_wait","arguments":{"frame":")" + frame +
               R"(","control_id":"submit","op":"invoke","expect":{"name":"Submit pressed"}}})"));
  EXPECT_EQ(verified.value("ok", false), true) << ::json::write(verified);
  EXPECT_EQ(verified.value("acknowledged", false), true);
  EXPECT_EQ(verified.value("verified", false), true);

  // The connection drops under the action: still a result, with the outcome unknown.
  const std::string again = observe(s);
  // Must come after the observation; queued earlier, the fault would hit that request instead of
  // the action.
  s.host->push(standin::AiFault::of(standin::AiFault::Kind::close));
  const json lost = structured_value(call(
      *s.agent, R"({"name":"remote_act_and_wait","arguments":{"frame":")" + again +
                    R"(","control_id":"subscribe","op":"invoke","expect":{"name":"Ready"}}})"));
  // "acknowledged" is null, neither true nor false: the action may or may not have taken effect,
  // and a caller must not take this for a plain refusal. The whole object is compared, so no
  // further member may appear.
  EXPECT_EQ(lost, parse(R"({"acknowledged":null,"error":"unknown_outcome","ok":false,)"
                        R"("outcome_unknown":true,"verified":false})"));
}

TEST(ToolCall, HostRefusalOfObserveIsAnErrorResult) {
  mcp_test::HostSession s;
  ASSERT_TRUE(s.ready());
  s.host->push(standin::AiFault::error("outside_scope"));
  // The refusal comes from the host and gives an error result. The window tools use the same word
  // in a structured result, so the shape matters as well as the text.
  EXPECT_EQ(error_text(call(*s.agent, R"({"name":"remote_observe"})")), "outside_scope");
  // The queued error applied to one request. Unlike a dropped connection, it leaves the agent able
  // to observe again.
  EXPECT_FALSE(observe(s).empty()) << "the session stays open";
}

}  // namespace
