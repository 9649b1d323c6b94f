#include "app/viewer/ui/busy_spinner.h"

#include <QPainter>
#include <QTimerEvent>

namespace viewer {

BusySpinner::BusySpinner(QWidget* parent) : QWidget(parent) {
  setFixedSize(kSide, kSide);
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void BusySpinner::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.translate(width() / 2.0, height() / 2.0);
  const qreal radius = kSide * 0.38;
  const qreal dot = kSide * 0.07;
  painter.setPen(Qt::NoPen);
  for (int i = 0; i < kDots; ++i) {
    // The dot at the current step is brightest; the ones behind it fade out.
    const int age = (step_ - i + kDots) % kDots;
    QColor colour = Qt::white;
    colour.setAlphaF(1.0f - 0.8f * static_cast<float>(age) / (kDots - 1));
    painter.setBrush(colour);
    painter.save();
    painter.rotate(360.0 * i / kDots);
    painter.drawEllipse(QPointF(0, -radius), dot, dot);
    painter.restore();
  }
}

void BusySpinner::timerEvent(QTimerEvent* event) {
  if (event->timerId() != timer_.timerId()) return QWidget::timerEvent(event);
  step_ = (step_ + 1) % kDots;
  update();
}

void BusySpinner::showEvent(QShowEvent*) { timer_.start(kStepMs, this); }

void BusySpinner::hideEvent(QHideEvent*) { timer_.stop(); }

}  // namespace viewer
