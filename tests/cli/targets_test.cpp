// Multi-target sessions: the invitation list's rules, lazy connection, the current target
// and its frame, and how failures close one target only.
#include "tools/cli/targets.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/loopback_port.h"

#include "host_fixture.h"
#include "tools/cli/request_lines.h"
#include "tools/cli/session.h"

namespace cli_test {
namespace {

using nlohmann::json;

const std::string kPin(64, 'a');
const std::string kToken(64, 'b');

std::string invite(const std::string& address, int port, const std::string& token = kToken) {
  return "orvix+ai://" + address + ":" + std::to_string(port) + "#" + kPin + "." + token;
}

json entry(const std::string& name, const std::string& invitation) {
  return json{{"invite", invitation}, {"target", name}};
}

json entries(int n) {
  json list = json::array();
  for (int i = 0; i < n; ++i)
    list.push_back(entry("t" + std::to_string(i), invite("10.0.0.1", 1000 + i)));
  return list;
}

net::Result<cli::Targets> read_list(const std::string& input) {
  net::MemorySource source(input);
  net::BufferedReader reader(source);
  return cli::Targets::read(reader);
}

TEST(CliInvitationList, Rules) {
  auto with = [](json list, const std::function<void(json&)>& change) {
    change(list);
    return list.dump() + "\n";
  };
  const std::string padded_4096 = [] {
    std::string line = entries(2).dump();
    line.insert(1, 4095 - line.size(), ' ');
    return line + "\n";
  }();
  const struct {
    const char* name;
    std::string input;
    bool accepted;
  } cases[] = {
      {"two entries", entries(2).dump() + "\n", true},
      {"eight entries", entries(8).dump() + "\n", true},
      {"one entry", entries(1).dump() + "\n", false},
      {"nine entries", entries(9).dump() + "\n", false},
      {"a third key", with(entries(2), [](json& l) { l[1]["x"] = 1; }), false},
      {"32-character name",
       with(entries(2), [](json& l) { l[0]["target"] = std::string(32, 'n'); }), true},
      {"33-character name",
       with(entries(2), [](json& l) { l[0]["target"] = std::string(33, 'n'); }), false},
      {"empty name", with(entries(2), [](json& l) { l[0]["target"] = ""; }), false},
      {"name with a full stop", with(entries(2), [](json& l) { l[0]["target"] = "a.b"; }), false},
      {"name of every allowed kind", with(entries(2), [](json& l) { l[0]["target"] = "Az09_-"; }),
       true},
      {"numeric name", with(entries(2), [](json& l) { l[0]["target"] = 1; }), false},
      {"numeric invite", with(entries(2), [](json& l) { l[0]["invite"] = 1; }), false},
      {"invite that is no invitation",
       with(entries(2), [](json& l) { l[0]["invite"] = "orvix+ai://8.8.8.8:1#x.y"; }), false},
      {"entry that is no object", with(entries(2), [](json& l) { l[1] = "t1"; }), false},
      {"duplicate name", with(entries(2), [](json& l) { l[1]["target"] = "t0"; }), false},
      {"same address and port, other token",
       with(entries(2),
            [](json& l) { l[1]["invite"] = invite("10.0.0.1", 1000, std::string(64, 'c')); }),
       false},
      {"same address, other port",
       with(entries(2), [](json& l) { l[1]["invite"] = invite("10.0.0.1", 1001); }), true},
      {"same port, other address",
       with(entries(2), [](json& l) { l[1]["invite"] = invite("10.0.0.2", 1000); }), true},
      {"not an array", json{{"t0", invite("10.0.0.1", 1)}}.dump() + "\n", false},
      {"not JSON", "[\n", false},
      {"no line feed", entries(2).dump(), false},
      {"empty input", "", false},
      {"4096 bytes with its line feed", padded_4096, true},
      {"4097 bytes with its line feed", " " + padded_4096, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    net::Result<cli::Targets> targets = read_list(c.input);
    EXPECT_EQ(targets.ok(), c.accepted);
    if (!targets.ok()) {
      EXPECT_EQ(targets.error().message, "invalid invitation list");
    }
  }
}

TEST(CliInvitationList, ReadsOneLineAndLeavesTheRest) {
  net::MemorySource source(entries(3).dump() + "\n{\"op\":\"observe\"}\n");
  net::BufferedReader reader(source);
  net::Result<cli::Targets> targets = cli::Targets::read(reader);
  ASSERT_TRUE(targets.ok());
  EXPECT_FALSE(targets.value().current().has_value());
  for (const char* name : {"t0", "t1", "t2"}) {
    const cli::Target* t = targets.value().find(name);
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(std::holds_alternative<cli::Target::Pending>(t->state));
  }
  std::string next;
  ASSERT_TRUE(reader.read_line(next, 100).ok());
  EXPECT_EQ(next, "{\"op\":\"observe\"}\n");
}

TEST(CliInvitationList, ReadFailuresPassUnchanged) {
  net::Result<cli::Targets> targets = read_list("[\"\xff\"]\n");
  ASSERT_FALSE(targets.ok());
  EXPECT_EQ(targets.error().kind, net::ErrorKind::invalid_data);
  EXPECT_NE(targets.error().message, "invalid invitation list");
}

// Targets "a" and "b" on two synthetic hosts and "dead" on a port nothing listens on.
struct HostedTargets {
  std::unique_ptr<standin::AiHost> a = start_host();
  std::unique_ptr<standin::AiHost> b = start_host();
  cli::Targets targets = [this] {
    json list =
        json::array({entry("a", a->invitation()), entry("b", b->invitation()),
                     entry("dead", invite("127.0.0.1", test_support::unused_loopback_port()))});
    net::Result<cli::Targets> read = read_list(list.dump() + "\n");
    EXPECT_TRUE(read.ok());
    return read.take();
  }();

  json send(const std::string& text) { return targets.dispatch(parse(text)); }
  // Observes `name` and returns the frame id of the reply.
  std::string observe(const std::string& name) {
    const json reply = send(R"({"op":"observe","target":")" + name + "\"}");
    EXPECT_TRUE(reply.value("ok", false)) << reply.dump();
    EXPECT_EQ(reply.value("target", ""), name);
    return reply.value("frame", "");
  }
  json invoke(const std::string& name, const std::string& frame) {
    return send(R"({"op":"invoke","id":"submit","target":")" + name + R"(","frame":")" + frame +
                "\"}");
  }
};

struct CliTargets : ::testing::Test, HostedTargets {};

json refused(const std::string& code, const std::string& target = "") {
  json reply{{"error", code}, {"ok", false}};
  if (!target.empty()) reply["target"] = target;
  return reply;
}

TEST_F(CliTargets, ConnectsLazilyAndOnlyTheDeadTargetFails) {
  EXPECT_EQ(a->accepted() + b->accepted(), 0);
  EXPECT_EQ(invoke("a", "f1"), refused("observe_first", "a"));
  EXPECT_TRUE(std::holds_alternative<cli::Target::Pending>(targets.find("a")->state));
  EXPECT_EQ(send(R"({"op":"set_text","target":"b"})"), refused("observe_first", "b"));
  EXPECT_EQ(send(R"({"target":"a"})"), refused("observe_first", "a"));
  EXPECT_EQ(a->accepted() + b->accepted(), 0);

  EXPECT_EQ(send(R"({"op":"observe","target":"dead"})"), refused("connection_failed", "dead"));
  EXPECT_EQ(send(R"({"op":"observe","target":"dead"})"), refused("target_closed", "dead"));

  observe("a");
  EXPECT_EQ(a->accepted(), 1);
  EXPECT_EQ(b->accepted(), 0);
  const json waited = send(R"({"op":"wait_for","name":"Submit","target":"b"})");
  EXPECT_TRUE(waited.value("ok", false)) << waited.dump();
  EXPECT_EQ(b->accepted(), 1);
  EXPECT_EQ(targets.current(), "b");
}

TEST_F(CliTargets, TurningAwayOrAnyRefusalReleasesTheFrame) {
  // Same target twice in a row: the frame stays usable.
  EXPECT_TRUE(invoke("a", observe("a")).value("ok", false));

  const struct {
    const char* name;
    std::string between;  // a request sent after observing "a"
    json answer;
  } cases[] = {
      {"observe another target", R"({"op":"observe","target":"b"})", nullptr},
      {"no target", R"({"op":"observe"})", refused("missing_target")},
      {"numeric target", R"({"op":"observe","target":1})", refused("missing_target")},
      {"not an object", R"("a")", refused("missing_target")},
      {"unknown target", R"({"op":"observe","target":"zed"})", refused("unknown_target")},
      {"release", R"({"op":"release","target":"a"})",
       json{{"observe_required", true}, {"ok", true}, {"target", "a"}}},
      {"a refusal on the same target", R"({"op":"click","target":"a"})",
       refused("invalid_command", "a")},
      {"release of another target", R"({"op":"release","target":"b"})",
       json{{"observe_required", true}, {"ok", true}, {"target", "b"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string frame = observe("a");
    const json answer = send(c.between);
    if (!c.answer.is_null()) {
      EXPECT_EQ(answer, c.answer);
    }
    EXPECT_EQ(invoke("a", frame), refused("expired_frame", "a"));
    EXPECT_FALSE(targets.current().has_value());  // the refusal released "a" again
  }
}

TEST_F(CliTargets, ALineAboveTheLimitIsRefusedAndReleasesTheFrame) {
  const std::string frame = observe("a");
  net::MemorySource source(std::string(cli::kMaxLineBytes + 1, ' ') + "\n" +
                           R"({"op":"invoke","id":"submit","target":"a","frame":")" + frame +
                           "\"}\n");
  cli::StringSink sink;
  ASSERT_TRUE(cli::session(source, targets, sink).ok());
  EXPECT_EQ(sink.text, cli::reply_line(refused("invalid_command")) +
                           cli::reply_line(refused("expired_frame", "a")));
}

TEST_F(CliTargets, DisconnectClosesForGood) {
  observe("a");
  const json disconnected{{"disconnected", true}, {"ok", true}, {"target", "a"}};
  EXPECT_EQ(send(R"({"op":"disconnect","target":"a"})"), disconnected);
  EXPECT_EQ(send(R"({"op":"disconnect","target":"a"})"), disconnected);
  EXPECT_FALSE(targets.current().has_value());
  EXPECT_EQ(send(R"({"op":"observe","target":"a"})"), refused("target_closed", "a"));
  EXPECT_EQ(send(R"({"op":"release","target":"a"})"),
            (json{{"observe_required", true}, {"ok", true}, {"target", "a"}}));
  // A pending target can be disconnected too, and never connects afterwards.
  EXPECT_EQ(send(R"({"op":"disconnect","target":"b"})")["disconnected"], true);
  EXPECT_EQ(send(R"({"op":"observe","target":"b"})"), refused("target_closed", "b"));
  EXPECT_EQ(b->accepted(), 0);
  EXPECT_EQ(a->accepted(), 1);
}

TEST_F(CliTargets, AFailureClosesTheTargetAndSaysWhetherItMayHaveActed) {
  const standin::AiFault lost = standin::AiFault::of(standin::AiFault::Kind::close);
  const standin::AiFault unavailable = standin::AiFault::error("window_unavailable");
  const struct {
    const char* name;
    std::vector<standin::AiFault> faults;
    std::string request;  // "$frame": the frame id of an observation just before
    bool outcome_unknown;
  } cases[] = {
      {"connection lost during set_text",
       {lost},
       R"({"op":"set_text","id":"name","value":"x","frame":"$frame"})",
       true},
      {"connection lost during invoke",
       {lost},
       R"({"op":"invoke","id":"submit","frame":"$frame"})",
       true},
      {"connection lost during observe", {lost}, R"({"op":"observe"})", false},
      {"window unavailable three times",
       {unavailable, unavailable, unavailable},
       R"({"op":"observe"})",
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HostedTargets fresh;
    const std::string frame = fresh.observe("a");
    for (const auto& f : c.faults) fresh.a->push(f);
    std::string text = c.request;
    if (const auto at = text.find("$frame"); at != std::string::npos) text.replace(at, 6, frame);
    json request = parse(text);
    request["target"] = "a";
    json expected = refused("target_closed", "a");
    expected["outcome_unknown"] = c.outcome_unknown;
    EXPECT_EQ(fresh.targets.dispatch(request), expected);
    EXPECT_EQ(fresh.send(R"({"op":"observe","target":"a"})"), refused("target_closed", "a"));
    // The other target is untouched.
    fresh.observe("b");
  }
}

}  // namespace
}  // namespace cli_test
