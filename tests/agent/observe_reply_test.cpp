// What an observation takes from a reply line: members nobody reads are checked but never
// built, the statistics copy only bounded values, and members too large for any frame are
// refused before they are built.
#include <gtest/gtest.h>

#include <string>

#include "agent/observe_stats.h"
#include "agent/reply_trim.h"
#include "fake_host.h"
#include "json/writer.h"
#include "standin/frame_encoder.h"

namespace agent_test {
namespace {

using nlohmann::json;
using standin::Picture;

json full_frame() {
  standin::FrameEncoder encoder;
  json message = encoder.full(Picture::screen(16, 12, 5)).message;
  message["frame"] = "f1";
  return message;
}

// `message` with `member` (compact JSON text) spliced in at the end.
std::string with_member(const json& message, const std::string& member) {
  std::string line = ::json::write(message);
  line.pop_back();
  return line + "," + member + "}\n";
}

std::string zeros(std::size_t count) {
  std::string array = "[";
  for (std::size_t i = 0; i < count; ++i) array += i == 0 ? "0" : ",0";
  return array + "]";
}

TEST(ObserveReply, StatisticsCopyBoundedValues) {
  const std::size_t bound = agent::kMaxCopiedStatBytes;
  const std::string at_bound = "\"" + std::string(bound - 2, 'd') + "\"";
  const std::string over_bound = "\"" + std::string(bound - 1, 'd') + "\"";
  const struct {
    std::string value;
    bool copied;
  } cases[] = {
      {R"([[1,2,3,4],{"x":[5]}])", true},
      {at_bound, true},
      {over_bound, false},
      {zeros(bound / 2 - 1), true},                 // compact: bound - 1 bytes
      {zeros(bound / 2), false},                    // bound + 1
      {zeros(agent::kMaxCopiedValues + 1), false},  // not even read
      {"[" + std::string(100'000, ' ') + "1]", true},
  };
  for (const char* key : {"damage", "reads"}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(key) + " " + c.value.substr(0, 30));
      Session s;
      const std::string line = with_member(full_frame(), "\"" + std::string(key) + "\":" + c.value);
      s.host->reply(line);
      const auto o = s.agent.observe();
      ASSERT_TRUE(o.ok()) << o.error().message;
      const json& stat = o.value().stats[key];
      if (c.copied) {
        EXPECT_TRUE(stat == json::parse(c.value));  // not printed: up to 64 KiB
      } else {
        EXPECT_TRUE(stat.is_null());
      }
      EXPECT_EQ(o.value().stats["bytes"], line.size());
    }
  }
}

TEST(ObserveReply, UnreadMembersAreCheckedButNotKept) {
  const json message = full_frame();
  struct Case {
    std::string member;
    bool json_ok;
  };
  const Case cases[] = {
      {"\"unread\":" + zeros(300'000), true},
      {R"("unread":[{},{"a":[1,{"b":"\u00e9"}]}],"unread":1)", true},
      {R"("\u0064amage":[7])", true},  // an escaped key is still "damage"
      {R"("unread":[1,])", false},
      {R"("unread":"\ud800")", false},
      {"\"unread\":\"a\x01\"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.member.substr(0, 40));
    Session s;
    s.host->reply(with_member(message, c.member));
    const auto o = s.agent.observe();
    if (!c.json_ok) {
      ASSERT_FALSE(o.ok());
      EXPECT_EQ(o.error().kind, net::ErrorKind::invalid_data);
      EXPECT_TRUE(s.agent.is_open());
      continue;
    }
    ASSERT_TRUE(o.ok()) << o.error().message;
    EXPECT_EQ(o.value().frame_id, "f1");
    EXPECT_EQ(o.value().frame.seq, 1u);
  }
  Session s;
  s.host->reply(with_member(message, R"("\u0064amage":[7])"));
  EXPECT_EQ(s.agent.observe().value().stats["damage"], json::parse("[7]"));
}

TEST(ObserveReply, RefusalsReadOnlyTheirCode) {
  const struct {
    std::string reply;
    const char* message;
  } cases[] = {
      {R"({"ok":false,"error":"outside_scope","video":)" + zeros(300'000) + "}\n", "outside_scope"},
      {R"({"ok":false,"error":)" + zeros(300'000) + "}\n", "remote_error"},
      {zeros(300'000) + "\n", "remote_error"},
      {R"({"ok":true,"preview":true,"window":)" + zeros(300'000) + "}\n", "preview_only"},
      {R"({"ok":true,"frame":)" + zeros(300'000) + "}\n", "missing_frame"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reply.substr(0, 40));
    Session s;
    s.host->reply(c.reply);
    EXPECT_TRUE(failed_with(s.agent.observe(), c.message));
    EXPECT_EQ(s.host->requests.size(), 1u);
  }
}

TEST(ObserveReply, FramesTooLargeForAnyFrameAreRefusedUnread) {
  json message = full_frame();
  json window = message["window"];
  const std::string inside = zeros(agent::kMaxReplyValues);
  window["extra"] = json::parse(inside);  // with the window's own values, over the limit
  message["window"] = window;
  Session s;
  for (int i = 0; i < 3; ++i) s.host->reply(::json::write(message) + "\n");
  EXPECT_TRUE(failed_with(s.agent.observe(), "input_too_large"));
  EXPECT_EQ(s.host->requests.size(), 3u);  // retried as a refused frame
  EXPECT_EQ(s.agent.decoder().seq(), 0u);

  window["extra"] = json::parse(zeros(1000));
  message["window"] = window;
  Session fine;
  fine.host->reply(::json::write(message) + "\n");
  const auto o = fine.agent.observe();
  ASSERT_TRUE(o.ok()) << o.error().message;
  EXPECT_EQ(o.value().frame.window->at("extra").size(), 1000u);
}

TEST(ObserveReply, ControlsOnlyRepliesAreTrimmedToo) {
  const json snapshot = {{"controls", json::array({{{"id", "a"}}})},
                         {"controls_only", true},
                         {"frame", "S"},
                         {"ok", true},
                         {"window", {{"rect", {0, 0, 10, 10}}, {"title", "T"}, {"xid", 9}}}};
  const struct {
    std::string reply;
    std::string expected;  // the result's "error", or "" for a kept snapshot
  } cases[] = {
      {with_member(snapshot, "\"unread\":" + zeros(300'000)), ""},
      {with_member(snapshot, "\"video\":" + zeros(300'000)), "controls_only_unsupported"},
      {with_member(snapshot, "\"video\":null"), "controls_only_unsupported"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reply.substr(0, 60));
    Session s;
    s.host->reply(c.reply);
    const auto r = s.agent.observe_controls();
    ASSERT_TRUE(r.ok()) << r.error().message;
    if (c.expected.empty()) {
      EXPECT_EQ(r.value()["ok"], true);
      EXPECT_EQ(r.value()["controls"], snapshot["controls"]);
    } else {
      EXPECT_EQ(r.value()["error"], c.expected);
    }
  }
  json big = snapshot;
  big["window"]["extra"] = json::parse(zeros(agent::kMaxReplyValues));
  Session s;
  s.host->reply(::json::write(big) + "\n");
  EXPECT_TRUE(failed_with(s.agent.observe_controls(), "invalid_control_snapshot"));
}

}  // namespace
}  // namespace agent_test
