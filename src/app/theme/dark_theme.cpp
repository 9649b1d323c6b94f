/*
 * Draws a clearer frame on check box and radio indicators over dark surfaces and colours error
 * labels. Both rest on isDark(), which splits palettes at a window lightness of 128.
 */
#include "app/theme/dark_theme.h"

#include <QPainter>
#include <QStyleOption>
#include <QWidget>

namespace theme {

bool isDark(const QPalette& palette) { return palette.color(QPalette::Window).lightness() < 128; }

QColor errorText(const QPalette& palette) {
  return isDark(palette) ? QColor(0xff, 0x7b, 0x72) : QColor(0xb3, 0x26, 0x1e);
}

void markAsError(QWidget* label) {
  // Works on a copy and sets it once, so a label whose palette later changes needs another call.
  QPalette p = label->palette();
  p.setColor(QPalette::WindowText, errorText(p));
  label->setPalette(p);
}

void DarkIndicatorStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option,
                                       QPainter* painter, const QWidget* widget) const {
  // The base style paints first; the frame then goes over its result.
  QProxyStyle::drawPrimitive(element, option, painter, widget);
  const bool box = element == PE_IndicatorCheckBox;
  if ((!box && element != PE_IndicatorRadioButton) || !isDark(option->palette)) return;
  // Between the surface and the text: plainly a boundary, quieter than the label beside it.
  const QPalette::ColorGroup group =
      (option->state & State_Enabled) ? QPalette::Active : QPalette::Disabled;
  const QColor surface = option->palette.color(group, QPalette::Window);
  const QColor text = option->palette.color(group, QPalette::WindowText);
  // Goes 55% of the way per channel: surface 32 and text 232 give 32 + 200 * 11 / 20 = 142.
  const auto between = [](int a, int b) { return a + (b - a) * 11 / 20; };
  const QColor frame(between(surface.red(), text.red()), between(surface.green(), text.green()),
                     between(surface.blue(), text.blue()));
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing, !box);
  painter->setBrush(Qt::NoBrush);
  painter->setPen(QPen(frame, 1));
  // Half-pixel edges keep the 1-pixel pen inside: a width of 16 gives 0.5 to 14.5, painted 0 to
  // 15.
  const QRectF r = QRectF(option->rect).adjusted(0.5, 0.5, -1.5, -1.5);
  if (box)
    painter->drawRect(r);
  else
    painter->drawEllipse(r.adjusted(0.5, 0.5, -0.5, -0.5));
  painter->restore();
}

}  // namespace theme
