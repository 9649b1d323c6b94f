/*
 * Runs act_and_wait against a host whose replies are queued in advance and compares the JSON it
 * returns. A test queues the reply to the action first and then the screens that the wait will
 * read, all before the call. The outcomes fall into three groups by `acknowledged`: false when the
 * action was refused, null when its reply was lost, and true when the host accepted it, whatever
 * the wait then finds.
 */
#include <gtest/gtest.h>

#include "scripted_window.h"

namespace {

using agent_test::Session;
using Json = nlohmann::json;
using waits_test::control;
using waits_test::ScriptedWindow;

// A session that has observed a form with a "Save" button; the next replies are scripted
// by each test.
struct Form {
  // The full screen has to be queued before observe asks for it. Afterwards the session holds
  // frame "f1" and the host has seen one request.
  Form() : w(s) {
    w.controls = Json::array({control("save", "Save")});
    w.full();
    auto o = s.agent.observe();
    EXPECT_TRUE(o);
  }
  Json args(Json extra = Json::object()) {
    Json a = {{"op", "invoke"},
              {"frame", "f1"},
              {"control_id", "save"},
              {"expect", {{"name", "Saved"}, {"timeout_ms", 500}}}};
    // Replaces whole top-level keys without merging, so an `expect` in `extra` must bring its own
    // name and timeout. A null value is stored as null and does not remove the key.
    a.update(extra);
    return a;
  }
  // Declared before `w`, which is constructed from it.
  Session s;
  ScriptedWindow w;
};

// Compared as a whole object, so an additional key in the answer also fails the test.
Json refused(const char* code) {
  return {{"acknowledged", false}, {"error", code}, {"ok", false}, {"verified", false}};
}

TEST(ActAndWait, RefusalsBeforeAnythingIsSent) {
  const std::pair<Json, const char*> cases[] = {
      {{{"frame", 1}}, "invalid_action"},
      {{{"op", nullptr}}, "invalid_action"},
      {{{"frame", "f0"}}, "expired_frame"},
      {{{"value", 5}}, "invalid_arguments"},
      {{{"target", "a"}}, "invalid_arguments"},
      {{{"expect", {{"name", "Saved"}, {"region", "left"}}}}, "invalid_arguments"},
      {{{"expect", {{"name", "Saved"}, {"timeout_ms", 0}}}}, "invalid_timeout"},
      {{{"expect", nullptr}}, "invalid_query"},
      {{{"expect", {{"name", "Save"}}}}, "already_present"},
  };
  for (const auto& [extra, code] : cases) {
    // A new form for each row, so the single request counted below is the observe from its
    // constructor.
    Form f;
    EXPECT_EQ(f.s.agent.act_and_wait(f.args(extra)), refused(code)) << extra;
    EXPECT_EQ(f.s.agent.frame_id(), "f1") << extra;  // not spent
    EXPECT_EQ(f.s.host->requests.size(), 1u) << extra;
  }
  Form f;
  Json a = f.args();
  // A missing `expect` gives the same code as the null one in the table.
  a.erase("expect");
  EXPECT_EQ(f.s.agent.act_and_wait(a), refused("invalid_query"));
}

TEST(ActAndWait, AlreadyPresentIgnoresIdAndPosition) {
  Form f;
  f.w.controls =
      Json::array({control("save", "Save"), control("", "Saved", true, {-500, -500, 1, 1})});
  f.w.same();
  ASSERT_TRUE(f.s.agent.observe());
  // The second observe made "f2" the current frame, so the default "f1" has to be replaced.
  EXPECT_EQ(f.s.agent.act_and_wait(f.args({{"frame", "f2"}})), refused("already_present"));
}

TEST(ActAndWait, HostRefusals) {
  {
    Form f;
    // A refusal without a code becomes action_failed, while the next block's "busy" is passed on.
    // The action has reached the host by now, so the frame is spent, unlike in the refusals above.
    f.w.reply({{"ok", false}});
    EXPECT_EQ(f.s.agent.act_and_wait(f.args()), refused("action_failed"));
    EXPECT_FALSE(f.s.agent.frame_id());
  }
  {
    Form f;
    f.w.reply({{"ok", false}, {"error", "busy"}});
    EXPECT_EQ(f.s.agent.act_and_wait(f.args()), refused("busy"));
  }
  {
    Form f;  // refused locally by act: a value for invoke
    EXPECT_EQ(f.s.agent.act_and_wait(f.args({{"value", "x"}})), refused("invalid_action"));
  }
}

TEST(ActAndWait, LostReplyIsAnUnknownOutcome) {
  Form f;  // nothing scripted: the reply never comes
  // `acknowledged` is null and not false, because the host may have carried out the action before
  // the reply was lost.
  EXPECT_EQ(f.s.agent.act_and_wait(f.args()), Json({{"acknowledged", nullptr},
                                                    {"error", "unknown_outcome"},
                                                    {"ok", false},
                                                    {"outcome_unknown", true},
                                                    {"verified", false}}));
  EXPECT_EQ(f.s.agent.decoder().seq(), 0u);
}

TEST(ActAndWait, AcknowledgedOutcomes) {
  {
    Form f;  // verified
    f.w.reply({{"ok", true}});
    // The new control is set before same() queues the screen, so the wait sees "Saved" on a screen
    // that follows the action.
    f.w.controls = Json::array({control("save", "Save"), control("done", "Saved")});
    f.w.same();
    Json r = f.s.agent.act_and_wait(f.args());
    EXPECT_EQ(r["ok"], true);
    EXPECT_EQ(r["acknowledged"], true);
    EXPECT_EQ(r["verified"], true);
    EXPECT_EQ(r["control"]["id"], "done");
    EXPECT_EQ(f.s.agent.frame_id(), "f2");
    // Request 0 was the observe in the constructor, so the action is request 1.
    EXPECT_EQ(Json::parse(f.s.host->requests[1])["op"], "invoke");
  }
  {
    Form f;  // the control never appears
    f.w.reply({{"ok", true}});
    // Enough screens have to be queued for the wait to time out. If they ran out first, the error
    // would be verification_unavailable, as in the last block.
    for (int i = 0; i < 10; ++i) f.w.same();
    Json r = f.s.agent.act_and_wait(f.args());
    EXPECT_EQ(r["error"], "wait_timeout");
    EXPECT_EQ(r["acknowledged"], true);
    EXPECT_EQ(r["verified"], false);
    EXPECT_TRUE(r.contains("polls") && r.contains("bytes"));
  }
  {
    Form f;  // found, but in another window
    f.w.reply({{"ok", true}});
    // "Saved" is there, but in a window with another id, so it does not verify the action. Frame
    // and decoder state are dropped as well.
    f.w.xid = 78;
    f.w.controls = Json::array({control("done", "Saved")});
    f.w.same();
    EXPECT_EQ(f.s.agent.act_and_wait(f.args()), Json({{"acknowledged", true},
                                                      {"error", "window_changed"},
                                                      {"ok", false},
                                                      {"verified", false}}));
    EXPECT_FALSE(f.s.agent.frame_id());
    EXPECT_EQ(f.s.agent.decoder().seq(), 0u);
  }
  {
    Form f;  // acknowledged, then the stream ends
    // Only the action's reply is queued. The action stays acknowledged even though nothing can be
    // verified, in contrast to a lost reply.
    f.w.reply({{"ok", true}});
    EXPECT_EQ(f.s.agent.act_and_wait(f.args()), Json({{"acknowledged", true},
                                                      {"error", "verification_unavailable"},
                                                      {"ok", false},
                                                      {"verified", false}}));
  }
}

}  // namespace
