// What the viewer screen's top bar, footer, status overlay and pointer show for a given
// state and width: which items appear, their texts, tooltips, sizes and emphasis, the
// screen's shortcuts and which gestures reach the input queue. Plain functions of their
// inputs, so the widgets only render what these return.
//
// Every text here is plain text (QString), never markup: remote strings such as window
// titles go straight into labels that the widgets must show with Qt::PlainText.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include <QSize>
#include <QString>

#include "app/viewer/link.h"

namespace viewer {

// Widths (logical pixels) at which the bars change.
inline constexpr int kBarCompactBelow = 810;
inline constexpr int kBarCompactWithMenuBelow = 970;

// The state the top bar shows.
struct BarFacts {
  int width = 0;  // width available to the screen
  Link link = Link::connecting;
  bool hasFrame = false;
  // Of the frame on screen:
  bool control = false;       // the host grants input
  bool desktop = false;       // whole desktop rather than one window
  bool ime = false;           // offers input-method switching
  bool displayModes = false;  // lists display modes
  QString title;              // window title, remote text
  // Of the input queue and the screen:
  bool controlOn = false;  // armed
  bool composing = false;
  bool macKeys = false;
  int zoomLevel = 0;
};

struct ZoomButton {
  int level = 0;
  QString label;    // "适应", "1:1", "2×"
  QString keyName;  // "F1" …, shown in small type when keyNameShown
  QString tooltip;
  bool highlighted = false;
  friend bool operator==(const ZoomButton&, const ZoomButton&) = default;
};

struct TopBar {
  bool compact = false;
  int height = 56;
  // Logo, product name, divider and the view title (cut with an ellipsis).
  bool brandShown = false;
  QString productName;
  QString title;
  // Input-method items (control on, desktop, the frame offers ime, wide enough).
  bool imeSwitchShown = false;  // icon button, only while composing: calls switchIme
  QString imeSwitchTooltip;
  bool keysModeShown = false;  // text button that flips macKeys
  QString keysModeText;
  QString keysModeTooltip;
  // Icon button that queues the "tab" shortcut.
  bool appSwitchShown = false;
  QString appSwitchTooltip;
  // The control button when the frame grants control and the link is live, else the
  // read-only label (eye icon).
  bool controlButtonShown = false;
  QString controlText;  // the button's text or "只读"
  bool controlInverted = false;
  bool flexibleGap = false;  // after the control item; else a fixed gap
  int gap = 14;
  bool resolutionMenuShown = false;
  bool zoomShown = false;
  bool keyNameShown = false;
  QSize zoomButtonSize;
  std::array<ZoomButton, 3> zoom;
  int pauseGap = 16;
  bool pauseShowsPlay = false;  // play icon while paused, else pause icon
  QString pauseTooltip;
  friend bool operator==(const TopBar&, const TopBar&) = default;
};

TopBar topBar(const BarFacts& facts);

// The view title: "整个桌面" in desktop scope, else the window title, else "远程窗口".
QString viewTitle(bool hasFrame, bool desktop, const QString& title);

// The state the footer shows.
struct FooterFacts {
  int width = 0;
  Link link = Link::connecting;
  bool refused = false;
  bool controlOn = false;
  int zoomLevel = 0;
  bool hasFrame = false;
  // Of the frame on screen:
  QSize imageSize;
  bool desktop = false;
  bool audio = false;
  QString kind;
  std::size_t controls = 0;
  std::size_t bytes = 0;
  double latencyMs = 0;
  std::uint64_t seq = 0;
  // Of the screen:
  bool canReceive = false;  // copy-follow switch shown
  bool receiveCopies = false;
  bool canClip = false;  // clipboard control shown
  bool audioOn = false;
};

struct Footer {
  int height = 40;
  QString statusText;
  bool statusAmber = false;  // else green
  bool frameItems = false;   // items below only with a frame
  QString sizeText;          // "1920 × 1080"
  bool copyFollowShown = false;
  QString copyFollowTooltip;
  bool clipboardShown = false;
  bool soundShown = false;
  QString soundTooltip;
  QString scopeText;  // "   桌面", "     拖动平移" or empty
  QString kindText;   // e.g. "局部更新    ", empty when hidden or unknown
  QString controlsText;
  QString bytesText;
  bool latencyShown = false;
  QString latencyText;  // tooltip: the statistics summary; a tap shows it as a notice
  QString seqText;
  QString aboutTooltip;
  friend bool operator==(const Footer&, const Footer&) = default;
};

Footer footer(const FooterFacts& facts);

// "123 B    " up to 1023 bytes, else "1.5 KiB    ".
QString bytesText(std::size_t bytes);
// The frame kind's footer text with its four trailing spaces, empty for an unknown kind.
QString kindText(const QString& kind);

// The overlay over the image area.
struct StatusOverlay {
  bool shown = false;
  bool pauseIcon = false;  // else a spinner
  QString text;
  bool replaceInviteShown = false;  // button "更换邀请链接"
  QString replaceInviteText;
  std::uint32_t tint = 0x0B131E;
  double opacity = 0.86;
};

// `errorText` is the mapped connection error, none when there is none.
StatusOverlay statusOverlay(bool hasImage, Link link, const std::optional<QString>& errorText,
                            bool replaceInviteOffered);

// The mouse pointer over the image.
enum class PointerShape { arrow, pointingHand, openHand };
PointerShape pointerShape(bool controlOn, bool desktop, bool imageLarger);

// The remote cursor's shape is given to the local pointer over the picture.
bool remoteCursorShown(bool controlOn, bool desktop, bool hasCursor, bool hasImage);

// Which gestures over the image area reach the input queue (the wheel always maps; it
// hits nothing while control is off).
struct Gestures {
  bool livePointer = false;   // press, motion, release, cancel
  bool hover = false;         // move
  bool primaryTap = false;    // click on release
  bool secondaryTap = false;  // right click
  bool wholeDrag = false;     // pressAt at drag start, one drag entry at its end
  bool panDrag = false;       // a drag moves the view
};
Gestures gestures(bool controlOn, bool desktop, bool instant, bool imageLarger);

// The screen's own shortcuts, for key events the input queue left unhandled.
enum class ScreenShortcut { zoomFit, zoomOne, zoomTwo, toggleFullscreen };
// `qtKey` is a Qt::Key; F11 is bound only when the desktop program offers full screen.
std::optional<ScreenShortcut> screenShortcut(int qtKey, bool fullscreenOffered);

}  // namespace viewer
