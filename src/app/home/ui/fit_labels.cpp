#include "app/home/ui/fit_labels.h"

#include <algorithm>

#include <QPainter>
#include <QStyle>

namespace home {

FittedLabel::FittedLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QSize FittedLabel::minimumSizeHint() const {
  return {fontMetrics().averageCharWidth() * 2, QLabel::sizeHint().height()};
}

double FittedLabel::scale() const {
  const int natural = fontMetrics().horizontalAdvance(text());
  const int room = contentsRect().width();
  return natural <= room || natural <= 0 ? 1.0 : static_cast<double>(room) / natural;
}

void FittedLabel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QRect room = contentsRect();
  const double factor = scale();
  // Drawn at the full size into a rectangle as much wider, then scaled into the room.
  painter.translate(room.left(), room.center().y() + 1);
  painter.scale(factor, factor);
  const int height = room.height();
  const QRect scaled(0, -height / 2, static_cast<int>(room.width() / factor) + 1, height);
  style()->drawItemText(&painter, scaled, static_cast<int>(Qt::AlignLeft | Qt::AlignVCenter),
                        palette(), isEnabled(), text(), foregroundRole());
}

ElidedLabel::ElidedLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {}

QSize ElidedLabel::minimumSizeHint() const {
  return {fontMetrics().horizontalAdvance(QStringLiteral("…")) * 2, QLabel::sizeHint().height()};
}

QString ElidedLabel::shownText() const {
  return fontMetrics().elidedText(text(), Qt::ElideRight, std::max(contentsRect().width(), 0));
}

void ElidedLabel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  style()->drawItemText(&painter, contentsRect(), static_cast<int>(alignment() | Qt::AlignVCenter),
                        palette(), isEnabled(), shownText(), foregroundRole());
}

}  // namespace home
