/*
 * Turns facts about the link, the frame and the width into values that the bars, the overlay and
 * the pointer render. topBar(), footer() and the other builders start from a default-built result
 * and fill in what applies, so an item that is skipped keeps its default, hidden or empty. No
 * state is kept between calls: equal inputs give equal results, so comparing two TopBar or Footer
 * values shows whether anything changed. Conditions such as control on a desktop are worked out
 * separately in several functions, so a changed rule has to be carried through each of them.
 */
#include "app/viewer/view_bars.h"

#include <cmath>

#include <Qt>

namespace viewer {
namespace {

struct ZoomText {
  const char16_t* label;
  const char16_t* key;
  const char16_t* meaning;
};
// The row index is the zoom level: topBar() stores it in ZoomButton::level and compares it with
// zoomLevel, so the order must stay fit, 1:1, 2×. screenShortcut() binds the same three keys on
// its own and must change together with this table.
constexpr std::array<ZoomText, 3> kZoomTexts = {{
    {u"适应", u"F1", u"适应窗口"},
    {u"1:1", u"F2", u"原始像素"},
    {u"2×", u"F3", u"两倍放大"},
}};

// No length is passed, so `s` must end in a null character.
QString text(const char16_t* s) { return QString::fromUtf16(s); }

QString statusText(Link link, bool refused, bool controlOn) {
  switch (link) {
    case Link::connecting:
      return text(u"连接中");
    case Link::live:
      // A refusal outranks the control state, but is worded only while live; in the other states
      // both flags are ignored.
      if (refused) return text(u"操作被拒绝");
      return controlOn ? text(u"控制中") : text(u"实时");
    case Link::reconnecting:
      return text(u"重连中");
    case Link::paused:
      return text(u"已暂停");
  }
  return {};
}

}  // namespace

QString viewTitle(bool hasFrame, bool desktop, const QString& title) {
  if (hasFrame && desktop) return text(u"整个桌面");
  if (hasFrame && !title.isEmpty()) return title;
  return text(u"远程窗口");
}

TopBar topBar(const BarFacts& f) {
  TopBar bar;
  const bool live = f.link == Link::live;
  // Decided before the layout because the menu raises the compact limit from 810 to 970: a bar 900
  // wide is full without the menu and compact with it.
  bar.resolutionMenuShown = f.hasFrame && f.displayModes && live;
  const bool menu = bar.resolutionMenuShown;
  const int w = f.width;
  bar.compact = w < kBarCompactBelow || (menu && w < kBarCompactWithMenuBelow);
  bar.height = bar.compact ? 50 : 56;

  bar.brandShown = !bar.compact;
  bar.productName = QStringLiteral("Velmora");
  bar.title = viewTitle(f.hasFrame, f.desktop, f.title);

  const bool desktopControl = f.controlOn && f.hasFrame && f.desktop;
  // The menu takes room, so each limit is higher with it. At 500 wide with the menu, 530 fails but
  // 432 below passes: the input-method items go and the app switch stays. Without the menu both
  // show.
  if (desktopControl && f.ime && w >= (menu ? 530 : 450)) {
    bar.imeSwitchShown = f.composing;
    bar.imeSwitchTooltip = text(u"切换 Mac 输入法 (F4)");
    bar.keysModeShown = true;
    bar.keysModeText = f.macKeys ? text(u"Mac 输入法") : text(u"直接文本");
    bar.keysModeTooltip = text(u"切换 Mac 按键与直接输入文本");
  }
  if (desktopControl && w >= (menu ? 432 : 375)) {
    bar.appSwitchShown = true;
    bar.appSwitchTooltip = text(u"切换远端应用");
  }

  bar.controlButtonShown = f.hasFrame && f.control && live;
  // Armed control does not keep the button: while reconnecting or paused, this branch shows the
  // read-only text even if controlOn is set.
  if (!bar.controlButtonShown) {
    bar.controlText = text(u"只读");
  } else if (f.controlOn) {
    bar.controlText = text(u"退出控制");
    bar.controlInverted = true;
  } else {
    bar.controlText = bar.compact ? text(u"控制") : text(u"启用控制");
  }
  bar.flexibleGap = bar.compact;
  bar.gap = bar.compact ? 0 : 14;

  bar.zoomShown = !menu || w >= 360;
  bar.keyNameShown = !bar.compact;
  bar.zoomButtonSize = bar.compact ? QSize(46, 34) : QSize(78, 34);
  for (int level = 0; level < 3; ++level) {
    const ZoomText& t = kZoomTexts[static_cast<std::size_t>(level)];
    ZoomButton& b = bar.zoom[static_cast<std::size_t>(level)];
    b.level = level;
    b.label = text(t.label);
    b.keyName = text(t.key);
    b.tooltip = b.keyName + QStringLiteral("  ") + text(t.meaning);
    // A zoomLevel outside 0 to 2 highlights no button.
    b.highlighted = f.zoomLevel == level;
  }

  bar.pauseGap = bar.compact ? 4 : 16;
  bar.pauseShowsPlay = f.link == Link::paused;
  bar.pauseTooltip = bar.pauseShowsPlay ? text(u"继续接收") : text(u"暂停接收");
  return bar;
}

QString bytesText(std::size_t bytes) {
  if (bytes <= 1023) return QString::number(bytes) + QStringLiteral(" B    ");
  // KiB is the largest unit: 1024 bytes give "1.0 KiB" and 5242880 give "5120.0 KiB".
  return QString::number(static_cast<double>(bytes) / 1024, 'f', 1) + QStringLiteral(" KiB    ");
}

QString kindText(const QString& kind) {
  if (kind == u"same") return text(u"画面静止    ");
  if (kind == u"patch") return text(u"局部更新    ");
  if (kind == u"full") return text(u"完整画面    ");
  if (kind == u"h264" || kind == u"hevc") return text(u"视频预览    ");
  return {};
}

Footer footer(const FooterFacts& f) {
  Footer out;
  const bool live = f.link == Link::live;
  out.statusText = statusText(f.link, f.refused, f.controlOn);
  out.statusAmber = !live || f.refused;
  out.aboutTooltip = text(u"关于 Velmora");
  out.frameItems = f.hasFrame;
  // Leaves every frame item at its default, so even the clipboard control stays hidden without a
  // frame, whatever canClip says.
  if (!f.hasFrame) return out;

  const int w = f.width;
  out.sizeText =
      QString::number(f.imageSize.width()) + text(u" × ") + QString::number(f.imageSize.height());
  out.copyFollowShown = f.canReceive;
  out.copyFollowTooltip =
      f.receiveCopies ? text(u"暂停接收远端复制的文本") : text(u"接收远端复制的文本");
  out.clipboardShown = f.canClip;
  out.soundShown = f.audio && live;
  out.soundTooltip = f.audioOn ? text(u"静音") : text(u"播放远端声音");

  // The two width ranges overlap from 781 to 809, where the desktop label wins. From 810 on, a
  // zoomed desktop without control gets the drag hint instead.
  if (f.desktop && w > 390 && w < 810) {
    out.scopeText = text(u"   桌面");
  } else if (w > 780 && f.zoomLevel > 0 && !(f.controlOn && f.desktop)) {
    out.scopeText = text(u"     拖动平移");
  }
  if (w > 490) out.kindText = kindText(f.kind);
  if (w > 690) out.controlsText = QString::number(f.controls) + text(u" 个控件    ");
  if (w > 390) out.bytesText = bytesText(f.bytes);
  out.latencyShown = !f.canClip || w > 350;
  if (out.latencyShown) {
    // Converting NaN or infinity to an integer is undefined, so such a latency shows as 0; 12.6
    // shows as 13 ms.
    const double ms = std::isfinite(f.latencyMs) ? std::round(f.latencyMs) : 0;
    out.latencyText = QString::number(static_cast<qlonglong>(ms)) + QStringLiteral(" ms");
  }
  if (w > 620) out.seqText = QStringLiteral("    #") + QString::number(f.seq);
  return out;
}

StatusOverlay statusOverlay(bool hasImage, Link link, const std::optional<QString>& errorText,
                            bool replaceInviteOffered) {
  StatusOverlay o;
  const bool reconnecting = link == Link::reconnecting;
  // Reconnecting covers even a picture that is still there, while a paused link with a picture
  // stays uncovered.
  o.shown = !hasImage || reconnecting;
  if (!o.shown) return o;
  o.pauseIcon = link == Link::paused;
  if (reconnecting) {
    o.text = errorText && !errorText->isEmpty() ? *errorText : text(u"连接中断，正在重试…");
  } else if (link == Link::paused) {
    o.text = text(u"已暂停接收");
  } else {
    o.text = text(u"正在连接远程窗口…");
  }
  o.replaceInviteShown = reconnecting && replaceInviteOffered;
  o.replaceInviteText = text(u"更换邀请链接");
  return o;
}

PointerShape pointerShape(bool controlOn, bool desktop, bool imageLarger) {
  if (controlOn) return desktop ? PointerShape::arrow : PointerShape::pointingHand;
  return imageLarger ? PointerShape::openHand : PointerShape::arrow;
}

bool remoteCursorShown(bool controlOn, bool desktop, bool hasCursor, bool hasImage) {
  return controlOn && desktop && hasCursor && hasImage;
}

// With control on a desktop, exactly one of livePointer and wholeDrag is set, depending on
// `instant`. primaryTap is off when livePointer is on, since press and release already carry the
// click. Dragging an oversized picture stays possible while controlling a single window, and is
// the only gesture left when control is off.
Gestures gestures(bool controlOn, bool desktop, bool instant, bool imageLarger) {
  Gestures g;
  g.livePointer = controlOn && desktop && instant;
  g.hover = controlOn && desktop;
  g.primaryTap = controlOn && !(desktop && instant);
  g.secondaryTap = controlOn;
  g.wholeDrag = controlOn && desktop && !instant;
  g.panDrag = imageLarger && !(controlOn && desktop);
  return g;
}

std::optional<ScreenShortcut> screenShortcut(int qtKey, bool fullscreenOffered) {
  switch (qtKey) {
    case Qt::Key_F1:
      return ScreenShortcut::zoomFit;
    case Qt::Key_F2:
      return ScreenShortcut::zoomOne;
    case Qt::Key_F3:
      return ScreenShortcut::zoomTwo;
    case Qt::Key_F11:
      if (fullscreenOffered) return ScreenShortcut::toggleFullscreen;
      return std::nullopt;
    default:
      return std::nullopt;
  }
}

}  // namespace viewer
