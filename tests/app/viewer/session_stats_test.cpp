// Session statistics: percentile picks, the rolling windows and the summary text.
#include "app/viewer/session_stats.h"

#include <gtest/gtest.h>

namespace viewer {
namespace {

TEST(SessionStats, Percentiles) {
  EXPECT_EQ(SessionStats::percentiles({}), "暂无样本");
  EXPECT_EQ(SessionStats::percentiles({7}), "P50 7 ms   P95 7 ms");
  EXPECT_EQ(SessionStats::percentiles({30, 10, 20}), "P50 20 ms   P95 30 ms");
  std::vector<std::int64_t> many;
  for (int i = 120; i >= 1; --i) many.push_back(i);
  EXPECT_EQ(SessionStats::percentiles(many), "P50 60 ms   P95 114 ms");  // indexes 59, 113
}

TEST(SessionStats, FreshSummary) {
  EXPECT_EQ(SessionStats().summary(),
            "请求到解码完成  暂无样本\n"
            "输入入队到确认帧绘制  暂无样本\n"
            "最近 0 帧  — KiB/s   输入确认 0 次");
}

TEST(SessionStats, SummaryLinesByConfirmationKind) {
  SessionStats lane;
  lane.frame(1000, 1536, 12);
  lane.directAck(5);
  lane.directAck(9);
  EXPECT_EQ(lane.summary(),
            "请求到解码完成  P50 12 ms   P95 12 ms\n"
            "独立输入到远端确认  P50 5 ms   P95 9 ms（2 次）\n"
            "最近 1 帧  1.5 KiB/s   输入确认 2 次");

  lane.ack(40);
  EXPECT_EQ(lane.summary(),
            "请求到解码完成  P50 12 ms   P95 12 ms\n"
            "独立输入到远端确认  P50 5 ms   P95 9 ms（2 次）\n"
            "输入入队到确认帧绘制  P50 40 ms   P95 40 ms\n"
            "最近 1 帧  1.5 KiB/s   输入确认 3 次");
}

TEST(SessionStats, RollingWindows) {
  SessionStats stats;
  // Frame i (1..121) arrives at 100·i ms with 1024 bytes and i ms latency.
  for (int i = 1; i <= 121; ++i) stats.frame(100 * i, 1024, i);
  // Frame 1 dropped: 120 KiB over 12100 − 100 ms.
  EXPECT_EQ(stats.summary(),
            "请求到解码完成  P50 61 ms   P95 115 ms\n"
            "输入入队到确认帧绘制  暂无样本\n"
            "最近 120 帧  10.0 KiB/s   输入确认 0 次");

  for (int i = 1; i <= 121; ++i) stats.ack(i);
  for (int i = 1; i <= 130; ++i) stats.directAck(1000 + i);
  EXPECT_EQ(stats.responses(), 240u);
  EXPECT_NE(stats.summary().find("输入入队到确认帧绘制  P50 61 ms   P95 115 ms"),
            std::string::npos);
  EXPECT_NE(stats.summary().find("P50 1070 ms   P95 1124 ms（120 次）"), std::string::npos);
}

TEST(SessionStats, RateNeedsAPositiveSpan) {
  SessionStats atStart;
  atStart.frame(0, 5000, 3);  // arrived at the clock's start: no span yet
  EXPECT_NE(atStart.summary().find("最近 1 帧  — KiB/s"), std::string::npos);

  SessionStats rounding;
  rounding.frame(1000, 256, 3);  // 0.25 KiB/s
  EXPECT_NE(rounding.summary().find("最近 1 帧  0.3 KiB/s"), std::string::npos);
}

}  // namespace
}  // namespace viewer
