#include "app/viewer/ui/steady_text.h"

#include <QFontMetrics>
#include <QPainter>

namespace viewer {

QString SteadyText::shape(const QWidget& widget, const QString& text) {
  if (widest_.isNull()) {
    const QFontMetrics metrics = widget.fontMetrics();
    widest_ = QLatin1Char('0');
    for (char d = '1'; d <= '9'; ++d) {
      if (metrics.horizontalAdvance(QLatin1Char(d)) > metrics.horizontalAdvance(widest_))
        widest_ = QLatin1Char(d);
    }
  }
  QString key = text;
  for (QChar& c : key) {
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) c = widest_;
  }
  return key;
}

FigureLabel::FigureLabel(QWidget* parent) : QLabel(parent) {
  setTextFormat(Qt::PlainText);  // painted as it stands, never as markup
}

void FigureLabel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setPen(
      palette().color(isEnabled() ? QPalette::Normal : QPalette::Disabled, foregroundRole()));
  const QFontMetrics metrics = fontMetrics();
  const QRect area = contentsRect();
  const int baseline = area.top() + (area.height() - metrics.height()) / 2 + metrics.ascent();
  painter.drawText(QPoint(area.left(), baseline), text());
}

}  // namespace viewer
