/*
 * Checks `wait_for`, which polls until exactly one usable control matches a query and, if asked,
 * the window has stayed still for a period. The option table runs the parser alone; the other
 * tests queue frames and control lists on a scripted window and let the virtual clock supply the
 * timing. With 10 ms of latency and an 80 ms pause, polls complete at 10, 100, 190 ms and so on,
 * and the expected poll counts follow from that. A reply keeps the control list it was queued
 * with, so `controls` must be set before the replies meant to show it.
 */
#include <gtest/gtest.h>

#include "scripted_window.h"

namespace {

using agent_test::Session;
using Json = nlohmann::json;
using waits_test::control;
using waits_test::ScriptedWindow;

// Flattens the parser's two outcomes, a refusal code or the parsed options, into one string: "ok",
// the time-out, then the stability period.
std::string option_code(const Json& expect) {
  const auto r = agent::Agent::wait_options(expect);
  if (const auto* code = std::get_if<std::string_view>(&r)) return std::string(*code);
  const auto& o = std::get<agent::WaitOptions>(r);
  return "ok " + std::to_string(o.timeout_ms) + " " + std::to_string(o.stable_ms);
}

TEST(WaitOptions, Table) {
  // Defaults are 2000 ms and no stability period. Time-outs are integers from 1 to 5000, so 10.0
  // is refused although it is whole. Stability goes up to 1000 and must be shorter than the
  // time-out: 1000 passes with 2000 but not with 1000. A bad time-out is reported before an
  // unknown key. A region is accepted unchecked here, as judging it takes an observed window.
  const std::pair<const char*, const char*> cases[] = {
      {R"({"name":"OK"})", "ok 2000 0"},
      {R"({"name":"OK","stable_ms":1000})", "ok 2000 1000"},
      {R"({"name":"OK","timeout_ms":5000,"stable_ms":0})", "ok 5000 0"},
      {R"({"name":"OK","timeout_ms":0})", "invalid_timeout"},
      {R"({"name":"OK","timeout_ms":5001})", "invalid_timeout"},
      {R"({"name":"OK","timeout_ms":2.5})", "invalid_timeout"},
      {R"({"name":"OK","timeout_ms":10.0})", "invalid_timeout"},
      {R"({"name":"OK","timeout_ms":-1})", "invalid_timeout"},
      {R"({"name":"OK","timeout_ms":"5"})", "invalid_timeout"},
      {R"({"name":"OK","timeout_ms":4294967296})", "invalid_timeout"},
      {R"({"name":"OK","stable_ms":1000,"timeout_ms":1000})", "invalid_stability"},
      {R"({"name":"OK","stable_ms":1001,"timeout_ms":5000})", "invalid_stability"},
      {R"({"name":"OK","stable_ms":true})", "invalid_stability"},
      {R"({"name":"  "})", "invalid_query"},
      {R"({"name":"\u3000\u00a0\t"})", "invalid_query"},
      {R"({"name":5})", "invalid_query"},
      {R"({})", "invalid_query"},
      {R"({"name":"OK","role":""})", "invalid_query"},
      {R"({"name":"OK","other":1})", "invalid_query"},
      {R"({"name":"OK","timeout_ms":0,"other":1})", "invalid_timeout"},
      {R"({"name":"OK","region":"anything"})", "ok 2000 0"},
      {R"([1])", "invalid_query"},
      {"null", "invalid_query"},
  };
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(option_code(*json::read_value(text)), expected) << text;
  }
  // The limit on the name is inclusive: 1024 passes, 1025 does not.
  EXPECT_EQ(option_code({{"name", std::string(1024, 'x')}}), "ok 2000 0");
  EXPECT_EQ(option_code({{"name", std::string(1025, 'x')}}), "invalid_query");
}

TEST(WaitFor, MatchesAtTheFirstPoll) {
  Session s;
  ScriptedWindow w(s);
  w.controls = Json::array({control("b1", "OK"), control("b2", "Cancel")});
  w.full();
  auto r = s.agent.wait_for({{"name", "OK"}});
  ASSERT_TRUE(r) << r.error().message;
  const Json& v = r.value();
  EXPECT_EQ(v["ok"], true);
  EXPECT_EQ(v["polls"], 1);
  EXPECT_EQ(v["control"]["id"], "b1");
  EXPECT_EQ(v["frame"], "f1");
  EXPECT_EQ(v["xid"], 77);
  EXPECT_TRUE(v["bytes"].get<std::uint64_t>() > 0);
  // Exactly the reply's latency on the virtual clock, as no pause precedes the first poll.
  EXPECT_EQ(v["ms"], 10);
  EXPECT_EQ(s.agent.frame_id(), "f1");
}

TEST(WaitFor, ControlsThatNeverMatch) {
  Session s;
  ScriptedWindow w(s);
  // Each control fails for one reason: disabled, empty id, blank id, id too long, name not equal,
  // other role. If one of them counted, the wait would succeed instead of timing out.
  w.controls = {control("b1", "OK", false), control("", "OK"),
                control("  ", "OK"),        control(std::string(1025, 'i'), "OK"),
                control("b5", "OK!"),       control("b6", "OK", true, {10, 10, 20, 10}, "link")};
  // The encoder needs a full frame first. Thirty replies are far more than the four or so polls
  // that fit in 300 ms.
  for (int i = 0; i < 30; ++i) i == 0 ? w.full() : w.same();
  auto r = s.agent.wait_for({{"name", "OK"}, {"role", "button"}, {"timeout_ms", 300}});
  ASSERT_TRUE(r);
  EXPECT_EQ(r.value()["error"], "wait_timeout");
  EXPECT_GT(r.value()["polls"].get<int>(), 1);
  EXPECT_FALSE(s.agent.frame_id());
}

TEST(WaitFor, ControlAppearsAtTheThirdPoll) {
  Session s;
  ScriptedWindow w(s);
  w.full();
  w.same();
  // The third reply has the same picture and a new control list, so a match does not depend on
  // pixels changing.
  w.controls = Json::array({control("b1", "OK")});
  w.same();
  auto r = s.agent.wait_for({{"name", "OK"}});
  ASSERT_TRUE(r);
  EXPECT_EQ(r.value()["polls"], 3);
  EXPECT_EQ(r.value()["frame"], "f3");
  // Two pauses of 80 ms between the three polls.
  ASSERT_EQ(s.clock.sleeps.size(), 2u);
  EXPECT_EQ(s.clock.sleeps[0], std::chrono::milliseconds(80));
}

TEST(WaitFor, TwoMatchesAreAmbiguousAtOnce) {
  Session s;
  ScriptedWindow w(s);
  w.controls = Json::array({control("b1", "OK"), control("b2", "OK")});
  w.full();
  // Ambiguity ends the wait at poll 1, without waiting for the 300 ms of stability.
  auto r = s.agent.wait_for({{"name", "OK"}, {"stable_ms", 300}});
  ASSERT_TRUE(r);
  EXPECT_EQ(r.value(), Json({{"error", "ambiguous_control"}, {"ok", false}, {"polls", 1}}));
}

TEST(WaitFor, StabilityNeedsAStillWindow) {
  {
    Session s;  // patches keep coming: never stable
    ScriptedWindow w(s);
    w.controls = Json::array({control("b1", "OK")});
    w.full();
    // The patches touch columns and rows 0 to 3, away from the control at (10, 10): a change
    // anywhere in the window restarts the period.
    for (std::uint32_t i = 0; i < 40; ++i) w.patch({0, 0, 4, 4}, i);
    auto r = s.agent.wait_for({{"name", "OK"}, {"stable_ms", 300}, {"timeout_ms", 1000}});
    ASSERT_TRUE(r);
    EXPECT_EQ(r.value()["error"], "wait_timeout");
  }
  {
    Session s;  // same frames: stable once 300 ms passed since the candidate was recorded
    ScriptedWindow w(s);
    w.controls = Json::array({control("b1", "OK")});
    w.full();
    for (int i = 0; i < 10; ++i) w.same();
    auto r = s.agent.wait_for({{"name", "OK"}, {"stable_ms", 300}, {"timeout_ms", 1000}});
    ASSERT_TRUE(r);
    // At 280 ms the candidate is 270 ms old, still too young; at 370 ms it is 360 ms old, which
    // makes poll 5 the first to succeed.
    EXPECT_EQ(r.value()["ok"], true);
    // Candidate at poll 1 (t = 10 ms); polls every 90 ms: 100, 190, 280, 370 ms.
    EXPECT_EQ(r.value()["polls"], 5);
    EXPECT_EQ(r.value()["frame"], "f5");
  }
  {
    Session s;  // a change in the control list restarts the period
    ScriptedWindow w(s);
    w.controls = {control("b1", "OK"), {{"id", "t"}, {"name", "clock"}, {"value", 1}}};
    w.full();
    w.same();
    w.same();
    // Three replies are already queued with the old value, so poll 4 is the first to show the new
    // one, in a control that does not match the query. Restarted at 280 ms, the period has run 270
    // ms at poll 7 (550 ms) and 360 ms at poll 8 (640 ms).
    w.controls[1]["value"] = 2;
    for (int i = 0; i < 10; ++i) w.same();
    auto r = s.agent.wait_for({{"name", "OK"}, {"stable_ms", 300}});
    ASSERT_TRUE(r);
    EXPECT_EQ(r.value()["polls"], 8);  // the change at poll 4 restarts the period
  }
}

TEST(WaitFor, RegionTestAndInvalidRegions) {
  Session s;
  ScriptedWindow w(s, 101, 40);
  // Control rectangles are in screen coordinates and regions are relative to the window, so its
  // origin is subtracted: 1040 + 10 - 1000 = 50 and 1039 + 10 - 1000 = 49. The left half of 101
  // columns is 0 to 49.
  w.window_rect = {1000, 500, 101, 40};
  // Centres at columns 50 (outside "left" of 101) and 49 (inside).
  w.controls = {control("b1", "OK", true, {1040, 510, 20, 10}),
                control("b2", "Go", true, {1039, 510, 20, 10})};
  w.full();
  w.same();
  w.same();
  auto r = s.agent.wait_for({{"name", "Go"}, {"region", "left"}});
  ASSERT_TRUE(r);
  EXPECT_EQ(r.value()["control"]["id"], "b2");
  // The 10 ms reply already outlasts this time-out, so the wait uses one reply and leaves the
  // third for the next call.
  r = s.agent.wait_for({{"name", "OK"}, {"region", "left"}, {"timeout_ms", 1}});
  ASSERT_TRUE(r);
  EXPECT_EQ(r.value()["error"], "wait_timeout");
  r = s.agent.wait_for({{"name", "OK"}, {"region", {0, 0, 0, 10}}});
  ASSERT_TRUE(r);
  EXPECT_EQ(r.value(), Json({{"error", "invalid_region"}, {"ok", false}}));
  EXPECT_EQ(s.host->requests.size(), 3u);  // one observation each
}

TEST(WaitFor, ALateMatchIsATimeout) {
  Session s;
  ScriptedWindow w(s);
  // The reply shows the control but arrives 100 ms after the deadline. It counts as a poll, yet
  // its frame does not become current.
  w.latency = std::chrono::milliseconds(600);
  w.controls = Json::array({control("b1", "OK")});
  w.full();
  auto r = s.agent.wait_for({{"name", "OK"}, {"timeout_ms", 500}});
  ASSERT_TRUE(r);
  EXPECT_EQ(r.value()["error"], "wait_timeout");
  EXPECT_EQ(r.value()["polls"], 1);
  EXPECT_FALSE(s.agent.frame_id());
}

TEST(WaitFor, NoRetryStartsPastTheDeadline) {
  // Replies that each take 7 s and call for a retry (a host's "window_moved", a frame the
  // decoder refuses): a wait of 1 s ends after the first, within its time-out plus one
  // reply, and the session stays open.
  for (const char* reply :
       {R"({"error":"window_moved","ok":false})", R"({"frame":"f1","ok":true})"}) {
    SCOPED_TRACE(reply);
    Session s;
    // Three replies are queued so that a retry would find an answer; the single request shows that
    // none was sent.
    for (int i = 0; i < 3; ++i) s.host->reply(std::string(reply) + "\n", std::chrono::seconds(7));
    const auto start = s.clock.now();
    auto r = s.agent.wait_for({{"name", "OK"}, {"timeout_ms", 1000}});
    ASSERT_TRUE(r) << r.error().message;
    EXPECT_EQ(r.value(),
              Json({{"bytes", 0}, {"error", "wait_timeout"}, {"ok", false}, {"polls", 0}}));
    EXPECT_EQ(s.host->requests.size(), 1u);
    // One reply of 7 s plus the 1 s time-out, with a second to spare.
    EXPECT_LE(s.clock.now() - start, std::chrono::seconds(9));
    EXPECT_TRUE(s.agent.is_open());
  }
}

TEST(WaitFor, AFailedObservationIsAFailure) {
  Session s;  // no reply scripted: the stream ends
  auto r = s.agent.wait_for({{"name", "OK"}});
  // A broken stream gives a failed result, unlike a time-out, which is a value.
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message, "incomplete or oversized remote message");
  // The query is checked before the host is asked, so its refusal still comes back as a value
  // after the stream has ended.
  EXPECT_EQ(s.agent.wait_for({{"name", "  "}}).value()["error"], "invalid_query");
}

}  // namespace
