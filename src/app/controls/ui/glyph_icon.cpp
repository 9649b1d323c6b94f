/*
 * Paints each glyph from vector shapes whenever an icon is asked for, so no size is stored.
 * glyphIcon wraps a GlyphEngine in a QIcon; paint and the two pixmap methods all go through
 * render, which sets up a transparent image and a scaled painter, and drawGlyph then works purely
 * in grid units. The engine holds only the glyph and its colour, which stay fixed after
 * construction.
 */
#include "app/controls/ui/glyph_icon.h"

#include <algorithm>

#include <QIconEngine>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace controls {

namespace {

constexpr qreal kGrid = 24;     // the glyphs are drawn on a 24 × 24 grid
constexpr qreal kStroke = 2;    // line width on that grid
constexpr qreal kFaded = 0.38;  // opacity of a disabled glyph

void drawGlyph(QPainter& p, Glyph glyph, const QColor& colour) {
  QPen pen(colour, kStroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  p.setPen(pen);
  p.setBrush(Qt::NoBrush);
  switch (glyph) {
    case Glyph::pause:
      // Filled shapes drop the pen, whose width would make the bars thicker than their rectangles.
      p.setPen(Qt::NoPen);
      p.setBrush(colour);
      p.drawRoundedRect(QRectF(6, 5, 4, 14), 1, 1);
      p.drawRoundedRect(QRectF(14, 5, 4, 14), 1, 1);
      return;
    case Glyph::play: {
      QPainterPath path;
      path.moveTo(8, 5);
      path.lineTo(19, 12);
      path.lineTo(8, 19);
      path.closeSubpath();
      p.setBrush(colour);
      p.drawPath(path);
      return;
    }
    case Glyph::copy: {
      // The back page shows only where the front one leaves it.
      QPainterPath back;
      back.moveTo(9, 5);
      back.lineTo(9, 4);
      back.lineTo(4, 4);
      back.lineTo(4, 15);
      back.lineTo(5, 15);
      p.drawPath(back);
      p.drawLine(QPointF(9, 4), QPointF(15, 4));
      p.drawLine(QPointF(15, 4), QPointF(15, 5));
      p.drawRoundedRect(QRectF(9, 9, 11, 11), 1.5, 1.5);
      return;
    }
    case Glyph::clipboard:
      p.drawRoundedRect(QRectF(5, 5, 14, 16), 1.5, 1.5);
      p.setBrush(colour);
      p.drawRoundedRect(QRectF(9, 3, 6, 4), 1, 1);
      p.drawLine(QPointF(9, 12), QPointF(15, 12));
      p.drawLine(QPointF(9, 16), QPointF(13, 16));
      return;
    case Glyph::hourglass:
      p.drawLine(QPointF(6, 3), QPointF(18, 3));
      p.drawLine(QPointF(6, 21), QPointF(18, 21));
      // Both sides pass through (12, 12), which forms the neck.
      p.drawPolyline(QPolygonF(
          {QPointF(7, 3), QPointF(7, 6), QPointF(12, 12), QPointF(7, 18), QPointF(7, 21)}));
      p.drawPolyline(QPolygonF(
          {QPointF(17, 3), QPointF(17, 6), QPointF(12, 12), QPointF(17, 18), QPointF(17, 21)}));
      return;
    case Glyph::fullScreen:
      p.drawPolyline(QPolygonF({QPointF(4, 9), QPointF(4, 4), QPointF(9, 4)}));
      p.drawPolyline(QPolygonF({QPointF(15, 4), QPointF(20, 4), QPointF(20, 9)}));
      p.drawPolyline(QPolygonF({QPointF(20, 15), QPointF(20, 20), QPointF(15, 20)}));
      p.drawPolyline(QPolygonF({QPointF(9, 20), QPointF(4, 20), QPointF(4, 15)}));
      return;
  }
}

class GlyphEngine final : public QIconEngine {
 public:
  GlyphEngine(Glyph glyph, QColor colour) : glyph_(glyph), colour_(colour) {}

  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
    // Drawn apart and then placed, so that the glyph never mixes with what is under it.
    const qreal ratio = painter->device() != nullptr ? painter->device()->devicePixelRatioF() : 1;
    // Rendered at the device's own ratio, so the image has as many pixels as the target and stays
    // sharp on a dense screen.
    QImage image = render(rect.size(), ratio, mode);
    painter->drawImage(rect, image);
  }

  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State) override {
    return QPixmap::fromImage(render(size, 1, mode));
  }

  // QIcon asks for the size in device pixels already and sets the ratio itself.
  QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State, qreal) override {
    return QPixmap::fromImage(render(size, 1, mode));
  }

  // QIcon clones the engine when a shared icon is about to change, so the copy must carry
  // everything render needs.
  QIconEngine* clone() const override { return new GlyphEngine(glyph_, colour_); }

 private:
  QImage render(const QSize& size, qreal ratio, QIcon::Mode mode) const {
    const QSize pixels = (QSizeF(size) * ratio).toSize();
    // A painter cannot start on a null image, so an empty size still gets one pixel.
    QImage image(pixels.expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    // Set before the painter is made, so drawing below uses logical units: size 24 at ratio 1.5
    // gives 36 pixels, yet the painter still sees 24.
    image.setDevicePixelRatio(ratio);
    // A new QImage has undefined contents; without this the background would be noise.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal side = std::min(size.width(), size.height());
    // The glyph stays square and centred: in 48 × 32 the side is 32, the shift is 8 across and 0
    // down, and the scale is 32 / 24.
    p.translate((size.width() - side) / 2, (size.height() - side) / 2);
    p.scale(side / kGrid, side / kGrid);
    QColor colour = colour_;
    // Multiplied, not replaced, so a colour that is already translucent fades further.
    if (mode == QIcon::Disabled) colour.setAlphaF(static_cast<float>(colour.alphaF() * kFaded));
    drawGlyph(p, glyph_, colour);
    return image;
  }

  Glyph glyph_;
  QColor colour_;
};

}  // namespace

// The QIcon takes ownership of the engine.
QIcon glyphIcon(Glyph glyph, const QColor& colour) { return QIcon(new GlyphEngine(glyph, colour)); }

}  // namespace controls
