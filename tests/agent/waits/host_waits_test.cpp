// The waits end to end over TLS against the synthetic AI host, whose window changes as the
// test scripts it (a control that appears, pixels inside or outside a region, another
// window), with the real clock and short time-outs.
#include <gtest/gtest.h>

#include "agent/agent.h"
#include "agent/lan.h"
#include "json/reader.h"
#include "json/writer.h"
#include "net/buffered_reader.h"
#include "standin/ai_host.h"

namespace {

using Json = nlohmann::json;
using standin::AiFault;
using standin::AiHost;
using standin::AiScene;

// The invitation goes in as one newline-terminated line through a memory source, so the agent is
// built from the same kind of reader that `--invite-stdin` takes its line from.
agent::Agent connect(AiHost& host) {
  net::MemorySource source(host.invitation() + "\n");
  net::BufferedReader reader(source);
  auto session = agent::Agent::from_source("--invite-stdin", reader);
  EXPECT_TRUE(session) << session.error().message;
  return std::move(session.take());
}

Json args(const char* text) { return *json::read_value(text); }

TEST(HostWaits, AControlThatAppearsAtTheThirdPoll) {
  auto host = AiHost::start();
  ASSERT_TRUE(host);
  // Pushed entries are used up one per reply, in order. The two zero-delay ones leave polls 1 and
  // 2 without the control, and the third adds it, hence 3 polls.
  host->push(AiFault::delayed(std::chrono::milliseconds(0)));
  host->push(AiFault::delayed(std::chrono::milliseconds(0)));
  host->push(AiFault::then([](AiScene& s) {
    s.controls.push_back({{"id", "done"},
                          {"name", "Done"},
                          {"enabled", true},
                          {"role", "text"},
                          {"rect", {16, 180, 80, 20}},
                          {"actions", Json::array()}});
  }));
  agent::Agent agent = connect(*host);
  const auto r = agent.wait_for(args(R"({"name":"Done","timeout_ms":3000})"));
  ASSERT_TRUE(r) << r.error().message;
  EXPECT_EQ(r.value()["ok"], true);
  EXPECT_EQ(r.value()["polls"], 3);
  EXPECT_EQ(r.value()["control"]["id"], "done");
  // A match makes its frame the agent's current one, so a following action can name it.
  EXPECT_EQ(agent.frame_id(), r.value()["frame"].get<std::string>());
}

TEST(HostWaits, NeverStableWhileThePictureKeepsChanging) {
  auto host = AiHost::start();
  ASSERT_TRUE(host);
  // Each scribble has its own seed, so consecutive polls see different pixels and the 200 ms
  // period keeps restarting. Entries the first wait leaves over are played out at the start of the
  // second, whose 2000 ms must cover them as well as the 100 ms of stillness.
  for (std::uint32_t i = 0; i < 20; ++i) {
    host->push(AiFault::then([i](AiScene& s) { s.picture.scribble({200, 200, 8, 8}, i + 1); }));
  }
  agent::Agent agent = connect(*host);
  const auto r = agent.wait_for(args(R"({"name":"Submit","stable_ms":200,"timeout_ms":600})"));
  ASSERT_TRUE(r);
  EXPECT_EQ(r.value()["error"], "wait_timeout");
  // A still window is stable after the period.
  const auto still = agent.wait_for(args(R"({"name":"Submit","stable_ms":100,"timeout_ms":2000})"));
  ASSERT_TRUE(still);
  EXPECT_EQ(still.value()["ok"], true);
}

TEST(HostWaits, PixelChangesInsideAndOutsideARegion) {
  auto host = AiHost::start();
  ASSERT_TRUE(host);
  agent::Agent agent = connect(*host);
  // The wait compares with an earlier observation, so one has to exist before it starts.
  ASSERT_TRUE(agent.observe());
  // The changed block covers columns 300 to 309, outside "left", so its 100 pixels do not count.
  host->push(AiFault::then([](AiScene& s) { s.picture.scribble({300, 200, 10, 10}, 5); }));
  auto r = agent.wait_change(args(R"({"region":"left","timeout_ms":300})"));
  ASSERT_TRUE(r);
  EXPECT_EQ(r.value()["error"], "wait_timeout");
  // Poll 1 shows the picture as the first wait left it, with the block of seed 5. Not matching
  // there shows that the second wait starts from the latest frame, not from the first observation.
  // Seed 6 then changes the same block at poll 2.
  host->push(AiFault::delayed(std::chrono::milliseconds(0)));
  host->push(AiFault::then([](AiScene& s) { s.picture.scribble({300, 200, 10, 10}, 6); }));
  r = agent.wait_change(args(R"({"region":"right","min_pixels":10,"timeout_ms":1000})"));
  ASSERT_TRUE(r) << r.error().message;
  EXPECT_EQ(r.value()["ok"], true);
  EXPECT_GE(r.value()["changed_pixels"].get<int>(), 10);
  EXPECT_EQ(r.value()["polls"], 2);
}

TEST(HostWaits, AnotherWindowOrSize) {
  auto host = AiHost::start();
  ASSERT_TRUE(host);
  agent::Agent agent = connect(*host);
  ASSERT_TRUE(agent.observe());
  host->push(AiFault::then([](AiScene& s) { s.xid = 99; }));
  EXPECT_EQ(agent.wait_change(Json::object()).value()["error"], "window_changed");
  // Observing again makes window 99 the new starting point, so the next refusal can come from the
  // picture's size alone.
  ASSERT_TRUE(agent.observe());
  host->push(AiFault::then([](AiScene& s) { s.picture = standin::Picture::screen(200, 100, 3); }));
  EXPECT_EQ(agent.wait_change(Json::object()).value()["error"], "window_changed");
}

TEST(HostWaits, ActAndWaitVerifiesTheEffect) {
  auto host = AiHost::start();
  ASSERT_TRUE(host);
  agent::Agent agent = connect(*host);
  // Observe before pushing the scripted change: the observation would otherwise use it up and
  // already show "Saved". Its frame id is also what the action must carry.
  const auto o = agent.observe();
  ASSERT_TRUE(o);
  // The action's reply comes after the host showed "Saved".
  host->push(AiFault::then([](AiScene& s) {
    s.controls.push_back({{"id", "saved"},
                          {"name", "Saved"},
                          {"enabled", true},
                          {"role", "text"},
                          {"rect", {16, 180, 80, 20}},
                          {"actions", Json::array()}});
  }));
  Json a =
      args(R"({"op":"invoke","control_id":"submit","expect":{"name":"Saved","timeout_ms":2000}})");
  a["frame"] = o.value().frame_id;
  const Json r = agent.act_and_wait(a);
  EXPECT_EQ(r["ok"], true) << r;
  // Two separate facts: the host answered the action, and the expected control was then seen.
  EXPECT_EQ(r["acknowledged"], true);
  EXPECT_EQ(r["verified"], true);
  EXPECT_EQ(r["control"]["id"], "saved");
}

}  // namespace
