// End to end over TLS on 127.0.0.1: the agent against the synthetic AI host, from the
// invitation line to actions whose effect the next observation shows.
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "agent/agent.h"
#include "agent/lan.h"
#include "fake_host.h"
#include "json/writer.h"
#include "net/buffered_reader.h"
#include "standin/ai_host.h"

namespace agent_test {
namespace {

using nlohmann::json;
using standin::AiFault;
using standin::AiHost;

net::Result<agent::Agent> open_session(const std::string& invitation) {
  net::MemorySource source(invitation + "\n");
  net::BufferedReader reader(source);
  return agent::Agent::from_source("--invite-stdin", reader);
}

// The same with a virtual clock, as a tool would build it after lan::connect.
agent::Agent connect(AiHost& host, agent::Clock& clock) {
  net::MemorySource source(host.invitation() + "\n");
  net::BufferedReader reader(source);
  net::Result<agent::lan::Connection> c = agent::lan::connect(reader);
  EXPECT_TRUE(c.ok()) << c.error().message;
  return agent::Agent::with_channel(std::move(c.value().stream), std::move(c.value().token), clock);
}

const json* control(const agent::Observation& o, std::string_view id) {
  for (const json& c : *o.frame.controls) {
    if (c["id"] == id) return &c;
  }
  return nullptr;
}

TEST(AiSession, ObservesActsAndSeesTheChange) {
  const auto host = AiHost::start();
  ASSERT_TRUE(host);
  auto session = open_session(host->invitation());
  ASSERT_TRUE(session.ok()) << session.error().message;
  agent::Agent& agent = session.value();

  const auto first = agent.observe();
  ASSERT_TRUE(first.ok()) << first.error().message;
  EXPECT_EQ(first.value().frame.kind, "full");
  EXPECT_EQ(first.value().frame.pixels, host->picture().rgba());
  EXPECT_EQ(*first.value().frame.controls, host->controls());
  EXPECT_EQ(host->requests().at(0),
            R"({"base":null,"control_base":null,"op":"live","token":")" + host->token() + "\"}\n");

  const auto typed = agent.act(first.value().frame_id, "name", "set_text", "h\xC3\xA9llo");
  ASSERT_TRUE(typed.ok()) << typed.error().message;
  EXPECT_EQ(typed.value(), json::parse(R"({"ok":true})"));

  const auto second = agent.observe();
  ASSERT_TRUE(second.ok()) << second.error().message;
  EXPECT_EQ(second.value().frame.kind, "patch");
  EXPECT_EQ(second.value().frame.pixels, host->picture().rgba());
  EXPECT_NE(second.value().frame.pixels, first.value().frame.pixels);
  EXPECT_EQ((*control(second.value(), "name"))["value"], "h\xC3\xA9llo");
  EXPECT_EQ(second.value().stats["control_delta"], true);
  EXPECT_EQ(second.value().stats["control_upserts"], 1);
  EXPECT_EQ(second.value().stats["control_base"], first.value().frame.seq);

  ASSERT_EQ(agent.act(second.value().frame_id, "subscribe", "invoke", std::nullopt).value()["ok"],
            true);
  const auto third = agent.observe();
  ASSERT_TRUE(third.ok());
  EXPECT_EQ((*control(third.value(), "subscribe"))["checked"], true);
  EXPECT_EQ(third.value().frame.pixels, host->picture().rgba());

  ASSERT_EQ(agent.act(third.value().frame_id, "submit", "invoke", std::nullopt).value()["ok"],
            true);
  const auto fourth = agent.observe();
  ASSERT_TRUE(fourth.ok());
  EXPECT_EQ((*control(fourth.value(), "status"))["name"], "Submit pressed");
  EXPECT_EQ(fourth.value().frame.pixels, host->picture().rgba());

  const auto unchanged = agent.observe();
  ASSERT_TRUE(unchanged.ok());
  EXPECT_EQ(unchanged.value().frame.kind, "same");
  EXPECT_EQ(unchanged.value().stats["metadata"], false);

  // The host keeps its own single-use rule for frame ids.
  const auto stale = agent.command(json{
      {"op", "invoke"}, {"frame", fourth.value().frame_id}, {"id", "submit"}, {"value", nullptr}});
  EXPECT_EQ(stale.value(), json::parse(R"({"error":"expired_frame","ok":false})"));
}

TEST(AiSession, ControlsOnlySnapshotThenActThenFullFrame) {
  const auto host = AiHost::start();
  ASSERT_TRUE(host);
  auto session = open_session(host->invitation());
  ASSERT_TRUE(session.ok()) << session.error().message;
  agent::Agent& agent = session.value();
  const auto snapshot = agent.observe_controls();
  ASSERT_TRUE(snapshot.ok()) << snapshot.error().message;
  EXPECT_EQ(snapshot.value()["controls"], host->controls());
  const std::string frame = snapshot.value()["frame"].get<std::string>();
  EXPECT_EQ(agent.act(frame, "name", "set_text", "x").value(), json::parse(R"({"ok":true})"));
  const auto o = agent.observe();
  ASSERT_TRUE(o.ok());
  EXPECT_EQ(o.value().frame.kind, "full");
  EXPECT_EQ(o.value().frame.pixels, host->picture().rgba());
}

TEST(AiSession, RefusesHostsThatAreNotTheInvitedOne) {
  const auto host = AiHost::start();
  ASSERT_TRUE(host);
  std::string wrong_pin = host->invitation();
  const std::size_t pin_at = wrong_pin.find('#') + 1;
  wrong_pin[pin_at] = wrong_pin[pin_at] == '0' ? '1' : '0';
  const auto mismatch = open_session(wrong_pin);
  ASSERT_FALSE(mismatch.ok());
  EXPECT_EQ(mismatch.error().kind, net::ErrorKind::invalid_data);
  EXPECT_NE(mismatch.error().message.find("AI invitation certificate mismatch"), std::string::npos);
  EXPECT_EQ(mismatch.error().message.find(host->token()), std::string::npos);
  EXPECT_TRUE(host->requests().empty());

  standin::AiHostOptions no_alpn;
  no_alpn.negotiate_protocol = false;
  const auto mute = AiHost::start(no_alpn);
  ASSERT_TRUE(mute);
  const auto unnegotiated = open_session(mute->invitation());
  ASSERT_FALSE(unnegotiated.ok());
  EXPECT_EQ(unnegotiated.error().message, "AI protocol not negotiated");

  net::MemorySource source(host->invitation() + "\n");
  net::BufferedReader reader(source);
  const auto other = agent::Agent::from_source("/tmp/orvix.sock", reader);
  ASSERT_FALSE(other.ok());
  EXPECT_EQ(other.error().message, "use --invite-stdin on Windows");
  std::string line;
  ASSERT_TRUE(reader.read_line(line, 256).ok());  // nothing was read
  EXPECT_EQ(line, host->invitation() + "\n");
  EXPECT_EQ(host->accepted(), 1);
}

TEST(AiSession, TransportFaultsCloseTheSession) {
  const auto host = AiHost::start();
  ASSERT_TRUE(host);
  for (const auto kind : {AiFault::Kind::echo_token, AiFault::Kind::cut_line,
                          AiFault::Kind::oversized_line, AiFault::Kind::close}) {
    SCOPED_TRACE(static_cast<int>(kind));
    VirtualClock clock;
    agent::Agent agent = connect(*host, clock);
    ASSERT_TRUE(agent.observe().ok());
    host->push(AiFault::of(kind));
    const auto r = agent.observe();
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().message, kind == AiFault::Kind::echo_token
                                     ? "unexpected credential in remote response"
                                     : "incomplete or oversized remote message");
    EXPECT_FALSE(agent.is_open());
    EXPECT_EQ(agent.decoder().seq(), 0u);
    EXPECT_EQ(agent.observe().error().message, "session closed");
  }
}

// Over a real socket, with the reply limits shortened: a host that trickles its reply is
// cut off within a line's time, and one that answers twice is out of step.
TEST(AiSession, SlowOrOutOfStepHostsEndTheSession) {
  using namespace std::chrono_literals;
  const auto host = AiHost::start();
  ASSERT_TRUE(host);
  {
    agent::Agent agent = connect(*host, agent::steady_clock());
    agent.set_reply_limits({300ms, 1s});
    ASSERT_TRUE(agent.observe().ok());
    host->push(AiFault::trickled(20ms));
    const auto start = std::chrono::steady_clock::now();
    const auto r = agent.observe();
    const auto took = std::chrono::steady_clock::now() - start;
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().kind, net::ErrorKind::timed_out) << r.error().message;
    EXPECT_GE(took, 250ms);
    EXPECT_LT(took, 2s);
    EXPECT_FALSE(agent.is_open());
  }
  {
    VirtualClock clock;
    agent::Agent agent = connect(*host, clock);
    ASSERT_TRUE(agent.observe().ok());
    host->push(AiFault::of(AiFault::Kind::stray_line));
    ASSERT_TRUE(agent.observe().ok());
    std::this_thread::sleep_for(100ms);  // the stray line arrives
    const std::size_t sent = host->requests().size();
    const auto r = agent.observe();
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().message, "remote host sent an unrequested reply");
    EXPECT_EQ(host->requests().size(), sent);
    EXPECT_FALSE(agent.is_open());
  }
}

TEST(AiSession, ReplyFaultsFollowTheObservationRules) {
  const auto host = AiHost::start();
  ASSERT_TRUE(host);
  VirtualClock clock;
  agent::Agent agent = connect(*host, clock);
  ASSERT_TRUE(agent.observe().ok());

  host->push(AiFault::error("window_moved"));
  host->push(AiFault::error("unstable_window"));
  auto moved = agent.observe();
  ASSERT_TRUE(moved.ok()) << moved.error().message;
  EXPECT_EQ(moved.value().frame.kind, "same");
  EXPECT_EQ(clock.sleeps.size(), 2u);

  for (int i = 0; i < 3; ++i) host->push(AiFault::error("window_unavailable"));
  EXPECT_EQ(agent.observe().error().message, "window_unavailable");

  const std::size_t before = host->requests().size();
  host->push(AiFault::of(AiFault::Kind::corrupt_digest));
  host->scribble({0, 0, 50, 50}, 99);
  const auto resent = agent.observe();
  ASSERT_TRUE(resent.ok()) << resent.error().message;
  EXPECT_EQ(resent.value().frame.kind, "full");
  EXPECT_EQ(resent.value().frame.pixels, host->picture().rgba());
  const auto requests = host->requests();
  ASSERT_EQ(requests.size(), before + 2);
  EXPECT_NE(requests[before + 1].find(R"("base":null)"), std::string::npos);

  host->push(AiFault::of(AiFault::Kind::preview));
  EXPECT_EQ(agent.observe().error().message, "preview_only");

  host->push(AiFault::raw("{}\n"));
  EXPECT_EQ(agent.command(json{{"op", "live"}}).error().message, "invalid command response");

  host->push(AiFault::delayed(std::chrono::milliseconds(20)));
  agent::Agent timed = connect(*host, agent::steady_clock());
  const auto slow = timed.observe();
  ASSERT_TRUE(slow.ok());
  EXPECT_GE(slow.value().stats["ms"].get<double>(), 20.0);
  EXPECT_TRUE(agent.is_open());
}

}  // namespace
}  // namespace agent_test
