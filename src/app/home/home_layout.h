// The connection home page's decisions, without widgets: which layout each width gets,
// how IDs and keys are shown, when the connect field hides its text and which buttons it
// offers, the recent list's columns and cards, and what a paste does. The page widget
// asks these and renders the answers.
#pragma once

#include <optional>

#include <QString>

namespace home::layout {

inline constexpr int kTopBarHeight = 62;
inline constexpr int kFooterHeight = 38;
inline constexpr int kCardGap = 12;
inline constexpr int kRemoteMaxWidth = 810;
inline constexpr int kLogoSize = 35;

// The About control of the top bar: a labelled button from 386 wide, else an icon button.
bool aboutLabelled(int barWidth);
// Two columns (local panel left, remote section right) from 740 wide, else one column
// with the remote section first.
bool twoColumns(int width);
// The left panel in the two-column layout: 28 % of the width, kept between 276 and 338.
int leftPanelWidth(int width);
// The footer's note "连接记录不保存密码或邀请链接" from 480 wide.
bool footerNote(int width);
// The connect field's compact form below 330.
bool compactField(int sectionWidth);

// Nine ASCII digits as "123 456 789"; every other text unchanged.
QString displayId(const QString& text);

// The connect field.
struct FieldFacts {
  bool link;          // holds more than digits, dots, colons, hyphens and white space
  bool masked;        // shown as bullets: a link not revealed
  QString revealTip;  // empty: no show/hide button; else "显示链接" or "隐藏链接"
  bool clearButton;   // "清空" when not empty, else "从剪贴板粘贴"
  QString hint;       // the placeholder
  bool hintIcon;      // the desktop icon before the text (not in the compact form)
};
FieldFacts field(const QString& text, bool revealed, bool compact);
// revealed after the field changed: a field emptied while revealed hides again.
bool revealedAfterChange(const QString& text, bool revealed);

// The recent list.
int historyColumns(int width, bool grid);
bool viewButtons(int width, int keys);
int cardWidth(int width, int columns);
bool cardIcon(int cardWidth, const QString& key);
// "重新连接" with a kept invitation, "旧记录 · 确认端口" for an address without its port,
// else "需要重新验证".
QString cardStatus(const QString& key, bool hasInvite);
// The status line's colour is the success green (only "重新连接").
inline bool cardStatusGreen(bool hasInvite) { return hasInvite; }

// The paste button: what to put in the field, or none with a notice when `notice` is set.
struct PasteOutcome {
  std::optional<QString> text;  // set the field to this, cursor at its end, focus it
  bool notice = false;          // "无法读取剪贴板，请手动输入。" for 4 s
};
// A field's value: its text and selection.
struct FieldValue {
  QString text;
  int selectionStart = 0;
  int selectionLength = 0;
  bool operator==(const FieldValue&) const = default;
};
// `noted` and `now`: the field's value before and after the clipboard read; `clipboard`:
// the text read, none when reading failed.
PasteOutcome paste(const FieldValue& noted, const FieldValue& now,
                   const std::optional<QString>& clipboard);

}  // namespace home::layout
