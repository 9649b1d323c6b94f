// What the viewer's top bar, footer, overlay and pointer show at the widths where they
// change, and the texts that depend on the session's state.
#include "app/viewer/view_bars.h"

#include <gtest/gtest.h>

#include <Qt>

namespace viewer {
namespace {

// Feeds hand-made session facts to the functions that decide what the top bar, footer, overlay and
// pointer show, and compares the returned values, with no widget or connection involved. Two
// builders give a live session with a frame: this one turns control, composing and the input
// switches on, so that in the width table only the width and the resolution menu decide what is
// left out. The tests of texts and status change one facts object step by step and ask again after
// each change, so their lines depend on order: a flag set early still counts further down.
BarFacts controlling(int width, bool menu) {
  BarFacts f;
  f.width = width;
  f.link = Link::live;
  f.hasFrame = true;
  f.control = true;
  f.desktop = true;
  f.ime = true;
  f.displayModes = menu;
  f.controlOn = true;
  f.composing = true;
  f.macKeys = true;
  return f;
}

TEST(TopBar, ItemsByWidth) {
  // The first two fields are inputs, the others the expected answers. The menu flag serves as
  // both: it takes room from the other items and must come back as resolutionMenuShown at each
  // width.
  struct Case {
    int width;
    bool menu;
    bool compact;
    bool ime;
    bool appSwitch;
    bool zoom;
  };
  // Rows come in pairs on both sides of a limit, and the limit itself still keeps the item. The
  // menu moves each limit up: the bar turns compact below 970 with it and below 810 without, the
  // input method items go below 530 or 450, and the app switch below 432 or 375. Zoom goes below
  // 360 with the menu, but is still there at 300 without it.
  const Case cases[] = {
      {970, true, false, true, true, true},   {969, true, true, true, true, true},
      {810, false, false, true, true, true},  {809, false, true, true, true, true},
      {530, true, true, true, true, true},    {529, true, true, false, true, true},
      {450, false, true, true, true, true},   {449, false, true, false, true, true},
      {432, true, true, false, true, true},   {431, true, true, false, false, true},
      {375, false, true, false, true, true},  {374, false, true, false, false, true},
      {360, true, true, false, false, true},  {359, true, true, false, false, false},
      {300, false, true, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << (c.menu ? " with menu" : ""));
    const TopBar bar = topBar(controlling(c.width, c.menu));
    EXPECT_EQ(bar.compact, c.compact);
    EXPECT_EQ(bar.height, c.compact ? 50 : 56);
    EXPECT_EQ(bar.brandShown, !c.compact);
    // One expected flag covers both input method items because the builder sets composing; without
    // composing the switch is hidden even where there is room, as the next test shows.
    EXPECT_EQ(bar.keysModeShown, c.ime);
    EXPECT_EQ(bar.imeSwitchShown, c.ime);
    EXPECT_EQ(bar.appSwitchShown, c.appSwitch);
    EXPECT_EQ(bar.zoomShown, c.zoom);
    EXPECT_EQ(bar.resolutionMenuShown, c.menu);
    // The compact button is narrower because it leaves out the key name drawn beside the label.
    EXPECT_EQ(bar.zoomButtonSize, c.compact ? QSize(46, 34) : QSize(78, 34));
    EXPECT_EQ(bar.keyNameShown, !c.compact);
    EXPECT_EQ(bar.flexibleGap, c.compact);
    EXPECT_EQ(bar.pauseGap, c.compact ? 4 : 16);
  }
}

TEST(TopBar, TextsFollowState) {
  // 1200 is well inside the wide layout, so the first texts are the long ones and anything hidden
  // here is hidden by state, not by width.
  BarFacts f = controlling(1200, false);
  f.controlOn = false;
  f.composing = false;
  f.macKeys = false;
  EXPECT_EQ(topBar(f).controlText, u"启用控制");
  EXPECT_FALSE(topBar(f).controlInverted);
  EXPECT_FALSE(topBar(f).keysModeShown);
  // 809 is the first compact width without the menu, which shortens the label of the control
  // button.
  f.width = 809;
  EXPECT_EQ(topBar(f).controlText, u"控制");
  f.controlOn = true;
  EXPECT_EQ(topBar(f).controlText, u"退出控制");
  EXPECT_TRUE(topBar(f).controlInverted);
  EXPECT_FALSE(topBar(f).imeSwitchShown);  // not composing
  EXPECT_EQ(topBar(f).keysModeText, u"直接文本");
  f.macKeys = true;
  EXPECT_EQ(topBar(f).keysModeText, u"Mac 输入法");
  // Losing the link takes the button away and makes the text read-only although controlOn is still
  // true, so the link outranks the control flag.
  f.link = Link::reconnecting;
  EXPECT_FALSE(topBar(f).controlButtonShown);
  EXPECT_EQ(topBar(f).controlText, u"只读");

  EXPECT_EQ(topBar(f).title, u"整个桌面");
  f.desktop = false;
  f.title = QStringLiteral("<b>Notes</b>");  // remote text, kept as it is
  EXPECT_EQ(topBar(f).title, u"<b>Notes</b>");
  // An empty remote title falls back to a fixed text, so the bar is not left without a title.
  f.title.clear();
  EXPECT_EQ(topBar(f).title, u"远程窗口");
  // With the first argument false, neither the desktop flag nor the given title counts, and the
  // fallback is returned.
  EXPECT_EQ(viewTitle(false, true, QStringLiteral("x")), u"远程窗口");

  // The zoom level is also the index of the button to highlight: level 1 marks zoom[1] and leaves
  // zoom[0] plain.
  f.zoomLevel = 1;
  const TopBar bar = topBar(f);
  EXPECT_EQ(bar.zoom[0].label, u"适应");
  EXPECT_EQ(bar.zoom[1].tooltip, u"F2  原始像素");
  EXPECT_EQ(bar.zoom[2].tooltip, u"F3  两倍放大");
  EXPECT_FALSE(bar.zoom[0].highlighted);
  EXPECT_TRUE(bar.zoom[1].highlighted);
  EXPECT_EQ(bar.pauseTooltip, u"暂停接收");
  // The button offers the opposite of the present state, so a paused session shows the play sign
  // and the text for resuming.
  f.link = Link::paused;
  EXPECT_TRUE(topBar(f).pauseShowsPlay);
  EXPECT_EQ(topBar(f).pauseTooltip, u"继续接收");
}

// The figures are chosen to show the formatting: 2560 bytes are 2560 / 1024 = 2.5 KiB, and 17.6 ms
// rounds to 18. canClip has to be true for the latency to be dropped at narrow widths.
FooterFacts frameFacts(int width) {
  FooterFacts f;
  f.width = width;
  f.link = Link::live;
  f.hasFrame = true;
  f.imageSize = {1920, 1080};
  f.desktop = true;
  f.kind = QStringLiteral("patch");
  f.controls = 12;
  f.bytes = 2560;
  f.latencyMs = 17.6;
  f.seq = 42;
  f.canClip = true;
  return f;
}

TEST(Footer, ItemsByWidth) {
  struct Case {
    int width;
    const char16_t* scope;
    bool kind, controls, bytes, latency, seq;
  };
  // Here the limit itself already drops the item, unlike in the top bar: controls need more than
  // 690, the frame number more than 620, the kind more than 490, the size in bytes more than 390
  // and the latency more than 350. The desktop label is bounded on both sides: present from 391 to
  // 809, gone at 390 and at 811.
  const Case cases[] = {
      {811, u"", true, true, true, true, true},
      {809, u"   桌面", true, true, true, true, true},
      {691, u"   桌面", true, true, true, true, true},
      {690, u"   桌面", true, false, true, true, true},
      {621, u"   桌面", true, false, true, true, true},
      {620, u"   桌面", true, false, true, true, false},
      {491, u"   桌面", true, false, true, true, false},
      {490, u"   桌面", false, false, true, true, false},
      {391, u"   桌面", false, false, true, true, false},
      {390, u"", false, false, false, true, false},
      {351, u"", false, false, false, true, false},
      {350, u"", false, false, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    const Footer out = footer(frameFacts(c.width));
    EXPECT_EQ(out.scopeText, QString::fromUtf16(c.scope));
    // A hidden item is an empty string, and the spaces that set items apart belong to the texts,
    // so a change in spacing fails here too.
    EXPECT_EQ(out.kindText, c.kind ? u"局部更新    " : u"");
    EXPECT_EQ(out.controlsText, c.controls ? u"12 个控件    " : u"");
    EXPECT_EQ(out.bytesText, c.bytes ? u"2.5 KiB    " : u"");
    EXPECT_EQ(out.latencyShown, c.latency);
    EXPECT_EQ(out.latencyText, c.latency ? u"18 ms" : u"");
    EXPECT_EQ(out.seqText, c.seq ? u"    #42" : u"");
    EXPECT_EQ(out.sizeText, u"1920 × 1080");
  }
  // Without the clipboard control the latency stays at any width.
  FooterFacts f = frameFacts(200);
  // 200 is far below the 350 limit, so only the cleared flag can keep the latency.
  f.canClip = false;
  EXPECT_TRUE(footer(f).latencyShown);
  // The pan hint: wide, zoomed, and not controlling the desktop.
  f = frameFacts(781);
  f.desktop = false;
  f.zoomLevel = 1;
  EXPECT_EQ(footer(f).scopeText, u"     拖动平移");
  f.width = 780;
  EXPECT_EQ(footer(f).scopeText, u"");
  // A desktop session gets the hint as well while control is off. Turning control on removes it,
  // in line with the gestures test, where a drag on a controlled desktop is sent instead of
  // panning.
  f = frameFacts(900);
  f.zoomLevel = 2;
  EXPECT_EQ(footer(f).scopeText, u"     拖动平移");
  f.controlOn = true;
  EXPECT_EQ(footer(f).scopeText, u"");
}

TEST(Footer, StatusAndTexts) {
  // Default facts stand for a session that is still connecting and has no frame yet.
  FooterFacts f;
  EXPECT_EQ(footer(f).statusText, u"连接中");
  EXPECT_TRUE(footer(f).statusAmber);
  EXPECT_FALSE(footer(f).frameItems);
  EXPECT_EQ(footer(f).aboutTooltip, u"关于 Velmora");
  f.link = Link::live;
  EXPECT_EQ(footer(f).statusText, u"实时");
  EXPECT_FALSE(footer(f).statusAmber);
  f.controlOn = true;
  EXPECT_EQ(footer(f).statusText, u"控制中");
  // Control is still on here, so a refusal outranks it in the status text.
  f.refused = true;
  EXPECT_EQ(footer(f).statusText, u"操作被拒绝");
  EXPECT_TRUE(footer(f).statusAmber);
  // Both the refusal and the control flag are still set; a link that is not live outranks them.
  f.link = Link::reconnecting;
  EXPECT_EQ(footer(f).statusText, u"重连中");
  f.link = Link::paused;
  EXPECT_EQ(footer(f).statusText, u"已暂停");

  // The unit changes at exactly 1024, and from there one decimal is kept.
  EXPECT_EQ(bytesText(1023), u"1023 B    ");
  EXPECT_EQ(bytesText(1024), u"1.0 KiB    ");
  EXPECT_EQ(kindText(QStringLiteral("same")), u"画面静止    ");
  EXPECT_EQ(kindText(QStringLiteral("full")), u"完整画面    ");
  EXPECT_EQ(kindText(QStringLiteral("hevc")), u"视频预览    ");
  // An unknown kind gives an empty text, so the raw name from the host does not reach the footer.
  EXPECT_EQ(kindText(QStringLiteral("other")), u"");

  f = frameFacts(1000);
  f.audio = true;
  f.canReceive = true;
  // Tooltips name what a click would do, not the present state: while copies are received the text
  // offers to pause, and once the flag is cleared it offers to receive.
  f.receiveCopies = true;
  EXPECT_TRUE(footer(f).soundShown);
  EXPECT_EQ(footer(f).soundTooltip, u"播放远端声音");
  EXPECT_EQ(footer(f).copyFollowTooltip, u"暂停接收远端复制的文本");
  f.audioOn = true;
  f.receiveCopies = false;
  EXPECT_EQ(footer(f).soundTooltip, u"静音");
  EXPECT_EQ(footer(f).copyFollowTooltip, u"接收远端复制的文本");
  // The sound item goes with the link, although audio is available and switched on.
  f.link = Link::reconnecting;
  EXPECT_FALSE(footer(f).soundShown);
}

TEST(StatusOverlay, TextsByLink) {
  EXPECT_EQ(statusOverlay(false, Link::connecting, std::nullopt, false).text, u"正在连接远程窗口…");
  EXPECT_FALSE(statusOverlay(false, Link::connecting, std::nullopt, false).pauseIcon);
  EXPECT_EQ(statusOverlay(false, Link::paused, std::nullopt, false).text, u"已暂停接收");
  EXPECT_TRUE(statusOverlay(false, Link::paused, std::nullopt, false).pauseIcon);
  // Once there is an image, pausing does not cover it; of the links tried here, only reconnecting
  // puts the overlay over a picture.
  EXPECT_FALSE(statusOverlay(true, Link::paused, std::nullopt, true).shown);
  EXPECT_FALSE(statusOverlay(true, Link::live, std::nullopt, true).shown);
  // Reconnecting over the last image: tinted, with the mapped error text.
  const StatusOverlay o = statusOverlay(true, Link::reconnecting, QStringLiteral("连接超时"), true);
  EXPECT_TRUE(o.shown);
  EXPECT_EQ(o.text, u"连接超时");
  EXPECT_TRUE(o.replaceInviteShown);
  EXPECT_EQ(o.replaceInviteText, u"更换邀请链接");
  EXPECT_EQ(o.tint, 0x0B131Eu);
  EXPECT_DOUBLE_EQ(o.opacity, 0.86);
  // Without an error text a general retry message stands in, so the overlay is not blank.
  EXPECT_EQ(statusOverlay(true, Link::reconnecting, std::nullopt, false).text,
            u"连接中断，正在重试…");
  // Being allowed to replace the invitation is not enough: during the first connection the offer
  // stays hidden.
  EXPECT_FALSE(statusOverlay(false, Link::connecting, std::nullopt, true).replaceInviteShown);
}

TEST(Gestures, RoutingPointerAndShortcuts) {
  // Reading the results, the arguments are control, desktop scope, live pointer and a picture that
  // can be panned. With the first three true the pointer is sent live, which replaces both the tap
  // and the drag of the whole gesture.
  const Gestures live = gestures(true, true, true, false);
  EXPECT_TRUE(live.livePointer && live.hover && live.secondaryTap);
  EXPECT_FALSE(live.primaryTap || live.wholeDrag || live.panDrag);
  // Without the live pointer a drag on the desktop is sent as a whole. It wins over panning even
  // though the picture could be panned.
  const Gestures whole = gestures(true, true, false, true);
  EXPECT_TRUE(whole.wholeDrag && whole.primaryTap && whole.hover);
  EXPECT_FALSE(whole.livePointer || whole.panDrag);
  // Window scope with control: taps click, a drag pans when zoomed and sends nothing.
  const Gestures window = gestures(true, false, true, true);
  EXPECT_TRUE(window.primaryTap && window.secondaryTap && window.panDrag);
  EXPECT_FALSE(window.livePointer || window.hover || window.wholeDrag);
  // With control off nothing is meant for the host, whatever the other arguments say; only panning
  // is left.
  const Gestures off = gestures(false, true, true, true);
  EXPECT_TRUE(off.panDrag);
  EXPECT_FALSE(off.livePointer || off.hover || off.primaryTap || off.secondaryTap || off.wholeDrag);

  EXPECT_EQ(pointerShape(true, true, true), PointerShape::arrow);
  // The hand marks window scope, where a tap clicks; a controlled desktop keeps the arrow.
  EXPECT_EQ(pointerShape(true, false, true), PointerShape::pointingHand);
  EXPECT_EQ(pointerShape(false, true, true), PointerShape::openHand);
  EXPECT_EQ(pointerShape(false, true, false), PointerShape::arrow);
  EXPECT_TRUE(remoteCursorShown(true, true, true, true));
  EXPECT_FALSE(remoteCursorShown(true, false, true, true));

  EXPECT_EQ(screenShortcut(Qt::Key_F1, false), ScreenShortcut::zoomFit);
  EXPECT_EQ(screenShortcut(Qt::Key_F2, false), ScreenShortcut::zoomOne);
  EXPECT_EQ(screenShortcut(Qt::Key_F3, false), ScreenShortcut::zoomTwo);
  EXPECT_EQ(screenShortcut(Qt::Key_F11, true), ScreenShortcut::toggleFullscreen);
  // F11 is a shortcut only when the second argument is true. Otherwise the result is empty, as for
  // a key that has no shortcut at all.
  EXPECT_FALSE(screenShortcut(Qt::Key_F11, false).has_value());
  EXPECT_FALSE(screenShortcut(Qt::Key_F4, true).has_value());
}

}  // namespace
}  // namespace viewer
