// The home page's layout thresholds, display forms, connect-field rules and paste.
#include "app/home/home_layout.h"

#include <gtest/gtest.h>

namespace {

namespace layout = home::layout;

// Each threshold is probed at the last width on one side and the first on the other, so moving a
// limit by a single pixel fails here.
TEST(HomeLayout, WidthThresholds) {
  EXPECT_FALSE(layout::twoColumns(739));
  EXPECT_TRUE(layout::twoColumns(740));
  // The rows fit 28 percent of the width held between 276 and 338: 1100 gives 308, 740 would give
  // 207 and is raised to 276, and 1300 would give 364 and is cut to 338.
  struct Panel {
    int width, left;
  } panels[] = {{740, 276}, {1000, 280}, {1100, 308}, {1300, 338}, {2000, 338}};
  for (const auto& p : panels) EXPECT_EQ(layout::leftPanelWidth(p.width), p.left) << p.width;
  EXPECT_FALSE(layout::aboutLabelled(385));
  EXPECT_TRUE(layout::aboutLabelled(386));
  EXPECT_FALSE(layout::footerNote(479));
  EXPECT_TRUE(layout::footerNote(480));
  EXPECT_TRUE(layout::compactField(329));
  EXPECT_FALSE(layout::compactField(330));
}

TEST(HomeLayout, RecentListColumnsAndCards) {
  // The grid rows fit cards at least 240 wide with gaps of 12: 744 holds three, as (744 - 24) / 3
  // is 240, while 260 holds one. There is still one column at 239, and without the grid one card
  // takes the full width.
  struct Case {
    int width;
    bool grid;
    int columns, card;
  } cases[] = {
      {500, true, 2, 244},  {260, true, 1, 260}, {239, true, 1, 239},
      {1000, true, 3, 325}, {744, true, 3, 240}, {500, false, 1, 500},
  };
  for (const auto& c : cases) {
    // The computed count, not the expected one, goes on to cardWidth, so the two functions are
    // checked as a pair.
    const int columns = layout::historyColumns(c.width, c.grid);
    EXPECT_EQ(columns, c.columns) << c.width;
    EXPECT_EQ(layout::cardWidth(c.width, columns), c.card) << c.width;
  }
  EXPECT_FALSE(layout::viewButtons(491, 1));
  EXPECT_TRUE(layout::viewButtons(492, 1));
  EXPECT_FALSE(layout::viewButtons(800, 0));
  // An address with a port needs 285 for the icon to fit, a nine-digit ID only 230.
  EXPECT_TRUE(layout::cardIcon(285, "10.0.0.5:21118"));
  EXPECT_FALSE(layout::cardIcon(284, "10.0.0.5:21118"));
  EXPECT_TRUE(layout::cardIcon(230, "123456789"));
  EXPECT_FALSE(layout::cardIcon(229, "10.0.0.5"));
  // Only the bare address is told to confirm its port; with the flag set, the status offers to
  // reconnect instead.
  EXPECT_EQ(layout::cardStatus("10.0.0.5", false), "旧记录 · 确认端口");
  EXPECT_EQ(layout::cardStatus("10.0.0.5:21118", false), "需要重新验证");
  EXPECT_EQ(layout::cardStatus("123456789", false), "需要重新验证");
  EXPECT_EQ(layout::cardStatus("10.0.0.5:21118", true), "重新连接");
}

TEST(HomeLayout, DisplayFormsAndTheConnectField) {
  // Nine digits are grouped in threes; eight digits or an address pass through unchanged.
  EXPECT_EQ(layout::displayId("123456789"), "123 456 789");
  EXPECT_EQ(layout::displayId("12345678"), "12345678");
  EXPECT_EQ(layout::displayId("10.0.0.5:21118"), "10.0.0.5:21118");

  // Only a link is masked, and only until it is revealed. The tip names what the next press would
  // do, so it changes with the state and is empty for plain text.
  struct Case {
    QString text;
    bool revealed;
    bool link, masked;
    QString tip;
  } cases[] = {
      {"192.168.1.20:21118", false, false, false, ""},
      {"123 456 789", false, false, false, ""},
      {"orvix+tls://10.0.0.5:1#x", false, true, true, "显示链接"},
      {"orvix+tls://10.0.0.5:1#x", true, true, false, "隐藏链接"},
      {"", false, false, false, ""},
  };
  for (const auto& c : cases) {
    const auto f = layout::field(c.text, c.revealed, false);
    EXPECT_EQ(f.link, c.link) << c.text.toStdString();
    EXPECT_EQ(f.masked, c.masked) << c.text.toStdString();
    EXPECT_EQ(f.revealTip, c.tip) << c.text.toStdString();
    EXPECT_EQ(f.clearButton, !c.text.isEmpty());
  }
  // The third argument selects the compact form, with a shorter hint and no icon.
  EXPECT_EQ(layout::field("", false, false).hint, "设备 ID、IP 或邀请链接");
  EXPECT_EQ(layout::field("", false, true).hint, "设备 ID、地址或邀请");
  EXPECT_FALSE(layout::field("", false, true).hintIcon);
  // Emptied while revealed: the next link is hidden again.
  EXPECT_FALSE(layout::revealedAfterChange("", true));
  EXPECT_TRUE(layout::revealedAfterChange("orvix", true));
}

TEST(HomeLayout, Paste) {
  const layout::FieldValue empty;
  EXPECT_EQ(layout::paste(empty, empty, QString("  orvix+tls://x \n")).text, "orvix+tls://x");
  // Blank text and a clipboard without text end alike, in a notice.
  EXPECT_TRUE(layout::paste(empty, empty, QString("   ")).notice);
  EXPECT_TRUE(layout::paste(empty, empty, std::nullopt).notice);
  // The user typed while the clipboard was read: nothing changes, no notice.
  const auto typed = layout::paste(empty, {"1", 1, 0}, QString("orvix"));
  EXPECT_FALSE(typed.text);
  EXPECT_FALSE(typed.notice);
}

}  // namespace
