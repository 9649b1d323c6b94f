/*
 * Draws a button's label and its key name as two texts of different size and strength on one tool
 * button panel. Setting a name only schedules a repaint, since widths and positions are worked out
 * while painting.
 */
#include "app/viewer/ui/keyed_button.h"

#include <QFontMetrics>
#include <QStyleOptionToolButton>
#include <QStylePainter>

namespace viewer {

namespace {
constexpr qreal kSmallScale = 0.75;  // the key name's size against the label's
constexpr int kGap = 4;
}  // namespace

void KeyedButton::setKeyName(const QString& name) {
  // The size hint does not count the key name, so a change needs no new layout.
  if (name == keyName_) return;
  keyName_ = name;
  update();
}

void KeyedButton::paintEvent(QPaintEvent* event) {
  if (keyName_.isEmpty()) return QToolButton::paintEvent(event);
  QStylePainter painter(this);
  QStyleOptionToolButton option;
  initStyleOption(&option);
  const QString label = option.text;
  option.text.clear();  // the panel only; both texts are drawn below
  painter.drawComplexControl(QStyle::CC_ToolButton, option);

  QFont small = font();
  small.setPointSizeF(small.pointSizeF() * kSmallScale);
  const int labelWidth = fontMetrics().horizontalAdvance(label);
  const int keyWidth = QFontMetrics(small).horizontalAdvance(keyName_);
  // Centres both texts as one group: at width 100 with a label of 40 and a key name of 16, x is
  // (100 - 40 - 4 - 16) / 2 = 20, and the key name starts at 64.
  int x = (width() - labelWidth - kGap - keyWidth) / 2;
  const QColor colour = option.palette.color(isEnabled() ? QPalette::Active : QPalette::Disabled,
                                             QPalette::ButtonText);
  painter.setPen(colour);
  painter.drawText(QRect(x, 0, labelWidth, height()), Qt::AlignVCenter | Qt::AlignLeft, label);
  x += labelWidth + kGap;
  painter.setFont(small);
  QColor dim = colour;
  dim.setAlphaF(0.7f);
  painter.setPen(dim);
  painter.drawText(QRect(x, 0, keyWidth, height()), Qt::AlignVCenter | Qt::AlignLeft, keyName_);
}

}  // namespace viewer
