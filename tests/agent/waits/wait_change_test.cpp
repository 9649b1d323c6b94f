/*
 * Checks `wait_change`, which polls the window until enough pixels differ from the frame observed
 * before the call. The tests queue replies in the order the polls will read them, and the virtual
 * clock advances by each reply's latency, so time-outs are exact and cost no real time. Refusals
 * and time-outs come back as values with an "error" code, not as failed results.
 */
#include <gtest/gtest.h>

#include "scripted_window.h"

namespace {

using agent_test::Session;
using Json = nlohmann::json;
using waits_test::as_read;
using waits_test::ScriptedWindow;

struct Observed {
  explicit Observed(std::uint32_t width = 64, std::uint32_t height = 48) : w(s, width, height) {
    w.full();
    EXPECT_TRUE(s.agent.observe());
  }
  Session s;
  ScriptedWindow w;
};

TEST(WaitChange, ObserveFirst) {
  Session s;
  // The region is invalid too, but the missing observation is reported first and nothing is sent.
  EXPECT_EQ(s.agent.wait_change(as_read({{"region", "nowhere"}})).value(),
            Json({{"error", "observe_first"}, {"ok", false}}));
  EXPECT_TRUE(s.host->requests.empty());
}

TEST(WaitChange, ArgumentTable) {
  // `min_pixels` may not exceed the area watched: 3073 is one more than 64 × 48, and 101 one more
  // than 10 × 10. With both a bad region and a bad time-out, the region is reported.
  const std::pair<Json, const char*> cases[] = {
      {{{"min_pixels", 0}}, "invalid_query"},
      {{{"min_pixels", 64 * 48 + 1}}, "invalid_query"},
      {{{"region", {0, 0, 10, 10}}, {"min_pixels", 101}}, "invalid_query"},
      {{{"timeout_ms", 0}}, "invalid_query"},
      {{{"timeout_ms", 5001}}, "invalid_query"},
      {{{"timeout_ms", -10}}, "invalid_query"},
      {{{"other", 1}}, "invalid_query"},
      {{{"region", "middle"}}, "invalid_region"},
      {{{"region", {10, 10, 0, 5}}}, "invalid_region"},
      {{{"region", "middle"}, {"timeout_ms", 0}}, "invalid_region"},
      {Json::array(), "invalid_query"},
  };
  for (const auto& [args, code] : cases) {
    Observed o;
    const auto r = o.s.agent.wait_change(as_read(args));
    ASSERT_TRUE(r) << args << ": " << r.error().message;
    EXPECT_EQ(r.value(), Json({{"error", code}, {"ok", false}})) << args;
    EXPECT_EQ(o.s.host->requests.size(), 1u);
  }
}

TEST(WaitChange, CountsChangedPixelsAgainstTheStart) {
  Observed o;
  // The full frame is sequence number 1, the unchanged one 2 (poll 1) and the patch 3 (poll 2).
  // The patch covers columns 5 to 9, so the changed rectangle must end at column 10 or before.
  o.w.same();
  o.w.patch({5, 7, 5, 6}, 3);
  const Json r = o.s.agent.wait_change(as_read({{"min_pixels", 2}, {"timeout_ms", 5000}})).value();
  EXPECT_EQ(r["ok"], true);
  EXPECT_EQ(r["polls"], 2);
  EXPECT_EQ(r["base"], 1);
  EXPECT_EQ(r["seq"], 3);
  EXPECT_GE(r["changed_pixels"].get<std::uint64_t>(), 2u);
  const Json& rect = r["changed_rect"];
  EXPECT_GE(rect[0].get<int>(), 5);
  EXPECT_LE(rect[0].get<int>() + rect[2].get<int>(), 10);
  EXPECT_FALSE(o.s.agent.frame_id());
}

TEST(WaitChange, OutsideTheRegionAndTimeouts) {
  Observed o;
  // Columns 40 to 43 lie in the right half of a window 64 wide. Twenty replies keep the stream
  // from ending before the time-out does.
  for (std::uint32_t i = 0; i < 20; ++i) o.w.patch({40, 30, 4, 4}, i);
  const Json r = o.s.agent.wait_change(as_read({{"region", "left"}, {"timeout_ms", 300}})).value();
  EXPECT_EQ(r["error"], "wait_timeout");
  EXPECT_GT(r["polls"].get<int>(), 0);
}

TEST(WaitChange, NoRetryStartsPastTheDeadline) {
  Observed o;
  for (int i = 0; i < 3; ++i) {
    // The first refusal arrives at 7 s, long after the 500 ms deadline. The other two replies are
    // there for a retry to take, so the request count shows that none was made.
    o.s.host->reply("{\"error\":\"unstable_window\",\"ok\":false}\n", std::chrono::seconds(7));
  }
  const std::size_t before = o.s.host->requests.size();
  const auto start = o.s.clock.now();
  auto r = o.s.agent.wait_change(as_read({{"timeout_ms", 500}}));
  ASSERT_TRUE(r) << r.error().message;
  // A refused observation is not counted as a poll.
  EXPECT_EQ(r.value(), Json({{"error", "wait_timeout"}, {"ok", false}, {"polls", 0}}));
  EXPECT_EQ(o.s.host->requests.size(), before + 1);
  EXPECT_LE(o.s.clock.now() - start, std::chrono::milliseconds(8500));
}

TEST(WaitChange, AnotherWindow) {
  Observed o;
  o.w.xid = 99;
  o.w.same();
  EXPECT_EQ(o.s.agent.wait_change(as_read(Json::object())).value(),
            Json({{"error", "window_changed"}, {"ok", false}}));
}

}  // namespace
