#include "app/home/home_layout.h"

#include <algorithm>
#include <cmath>

#include <QRegularExpression>

namespace home::layout {

bool aboutLabelled(int barWidth) { return barWidth >= 386; }
bool twoColumns(int width) { return width >= 740; }
int leftPanelWidth(int width) {
  return std::clamp(static_cast<int>(std::floor(width * 0.28)), 276, 338);
}
bool footerNote(int width) { return width >= 480; }
bool compactField(int sectionWidth) { return sectionWidth < 330; }

QString displayId(const QString& text) {
  static const QRegularExpression nine(QStringLiteral("^[0-9]{9}$"));
  if (!nine.match(text).hasMatch()) return text;
  return text.mid(0, 3) + QLatin1Char(' ') + text.mid(3, 3) + QLatin1Char(' ') + text.mid(6, 3);
}

FieldFacts field(const QString& text, bool revealed, bool compact) {
  static const QRegularExpression plain(QStringLiteral("^[0-9.:\\s-]*$"));
  FieldFacts f;
  f.link = !plain.match(text).hasMatch();
  f.masked = f.link && !revealed;
  if (f.link) f.revealTip = revealed ? QStringLiteral("隐藏链接") : QStringLiteral("显示链接");
  f.clearButton = !text.isEmpty();
  f.hint =
      compact ? QStringLiteral("设备 ID、地址或邀请") : QStringLiteral("设备 ID、IP 或邀请链接");
  f.hintIcon = !compact;
  return f;
}

bool revealedAfterChange(const QString& text, bool revealed) { return revealed && !text.isEmpty(); }

int historyColumns(int width, bool grid) {
  if (!grid) return 1;
  return std::clamp((width + kCardGap) / 252, 1, 3);
}

bool viewButtons(int width, int keys) { return keys > 0 && width >= 492; }

int cardWidth(int width, int columns) { return (width - kCardGap * (columns - 1)) / columns; }

bool cardIcon(int width, const QString& key) {
  return key.contains(QLatin1Char(':')) ? width >= 285 : width >= 230;
}

QString cardStatus(const QString& key, bool hasInvite) {
  if (hasInvite) return QStringLiteral("重新连接");
  if (key.contains(QLatin1Char('.')) && !key.contains(QLatin1Char(':'))) {
    return QStringLiteral("旧记录 · 确认端口");
  }
  return QStringLiteral("需要重新验证");
}

PasteOutcome paste(const FieldValue& noted, const FieldValue& now,
                   const std::optional<QString>& clipboard) {
  if (now != noted) return {};  // the user typed meanwhile
  const QString text = clipboard ? clipboard->trimmed() : QString();
  if (text.isEmpty()) return {std::nullopt, true};
  return {text, false};
}

}  // namespace home::layout
