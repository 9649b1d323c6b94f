/*
 * Picks a button icon from the icon theme, or paints a fallback. A name is mapped to a small
 * drawing function that works in 24-unit coordinates and knows nothing of pixel sizes or states.
 * One helper runs it over transparent pixmaps of several sizes, in a normal and a disabled colour,
 * and the results are gathered into one icon.
 */
#include "app/sharing/ui/action_icons.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QPixmap>

#include <cmath>
#include <functional>

namespace sharing {
namespace {

// Draws on a 24 x 24 grid with a 2-unit pen.
using Drawing = std::function<void(QPainter&)>;

void copy(QPainter& p) {
  p.drawRoundedRect(QRectF(8, 3, 12, 14), 2, 2);
  // Without this fill the back sheet's outline would show through the front one, since a painter
  // starts with no brush.
  p.setBrush(QGuiApplication::palette().color(QPalette::Button));
  p.drawRoundedRect(QRectF(4, 7, 12, 14), 2, 2);
}

void eye(QPainter& p) {
  QPainterPath lid;
  lid.moveTo(2, 12);
  lid.quadTo(12, 1, 22, 12);
  lid.quadTo(12, 23, 2, 12);
  p.drawPath(lid);
  p.drawEllipse(QPointF(12, 12), 3, 3);
}

void refresh(QPainter& p) {
  // Angles are in sixteenths of a degree, counter-clockwise: from 60 to 340 degrees, which leaves
  // a gap of 80. The arrow's tip is the arc's start, about (16, 5.07); the sine is subtracted
  // because y grows downwards.
  p.drawArc(QRectF(4, 4, 16, 16), 60 * 16, 280 * 16);
  const QPointF tip(12 + 8 * std::cos(1.047), 12 - 8 * std::sin(1.047));
  p.drawLine(tip, tip + QPointF(-5, -1));
  p.drawLine(tip, tip + QPointF(1, -5));
}

void key(QPainter& p) {
  p.drawEllipse(QPointF(7, 12), 4, 4);
  p.drawLine(QPointF(11, 12), QPointF(22, 12));
  p.drawLine(QPointF(18, 12), QPointF(18, 16));
  p.drawLine(QPointF(21, 12), QPointF(21, 15));
}

void gear(QPainter& p) {
  p.drawEllipse(QPointF(12, 12), 5.5, 5.5);
  p.drawEllipse(QPointF(12, 12), 2, 2);
  // Eight teeth 45 degrees apart. They start at 6.5, the ring's outer edge: radius 5.5 plus half
  // the pen.
  for (int i = 0; i < 8; ++i) {
    const double a = i * 3.14159265 / 4;
    p.drawLine(QPointF(12 + 6.5 * std::cos(a), 12 + 6.5 * std::sin(a)),
               QPointF(12 + 9.5 * std::cos(a), 12 + 9.5 * std::sin(a)));
  }
}

Drawing drawingFor(const QString& name) {
  if (name == QStringLiteral("edit-copy")) return copy;
  if (name == QStringLiteral("view-visible")) return eye;
  if (name == QStringLiteral("view-refresh")) return refresh;
  if (name == QStringLiteral("dialog-password")) return key;
  if (name == QStringLiteral("preferences-system")) return gear;
  return {};
}

QPixmap drawn(const Drawing& drawing, int side, const QColor& colour) {
  QPixmap pixmap(side, side);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  // The pen scales too: its 2 units are 4 pixels at side 48.
  p.scale(side / 24.0, side / 24.0);
  QPen pen(colour, 2);
  pen.setCapStyle(Qt::RoundCap);
  pen.setJoinStyle(Qt::RoundJoin);
  p.setPen(pen);
  drawing(p);
  return pixmap;
}

}  // namespace

QIcon actionIcon(const QString& name) {
  if (QIcon::hasThemeIcon(name)) return QIcon::fromTheme(name);
  const Drawing drawing = drawingFor(name);
  if (!drawing) return {};
  // The colours are read once, so an icon made before a palette change keeps the old ones.
  const QPalette palette = QGuiApplication::palette();
  QIcon icon;
  for (const int side : {16, 17, 24, 32, 34, 48}) {
    icon.addPixmap(drawn(drawing, side, palette.color(QPalette::ButtonText)), QIcon::Normal);
    icon.addPixmap(drawn(drawing, side, palette.color(QPalette::Disabled, QPalette::ButtonText)),
                   QIcon::Disabled);
  }
  return icon;
}

}  // namespace sharing
