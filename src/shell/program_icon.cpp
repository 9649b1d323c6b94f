/*
 * Builds a QIcon by making one picture per entry of kIconSizes, each loaded and scaled (or drawn)
 * separately, so small sizes are not shrunk from a larger icon.
 */
#include "shell/program_icon.h"

#include <QDir>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace shell {

namespace {

// A rounded blue tile with a white screen and a stand.
QImage drawnIcon(int size) {
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  const qreal s = size;
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0x1f, 0x6f, 0xeb));
  // Every measure is a fraction of the side, so the drawing keeps its proportions: at size 64 the
  // corner radius is 12.8.
  p.drawRoundedRect(QRectF(0, 0, s, s), s * 0.2, s * 0.2);
  p.setBrush(Qt::white);
  p.drawRoundedRect(QRectF(s * 0.18, s * 0.24, s * 0.64, s * 0.42), s * 0.05, s * 0.05);
  p.drawRect(QRectF(s * 0.44, s * 0.66, s * 0.12, s * 0.1));
  p.drawRoundedRect(QRectF(s * 0.3, s * 0.76, s * 0.4, s * 0.06), s * 0.03, s * 0.03);
  return image;
}

}  // namespace

QImage programIconImage(const QString& artwork, int size) {
  QImage picture;
  if (!artwork.isEmpty()) picture.load(artwork, "PNG");
  if (picture.isNull()) return drawnIcon(size);
  // Artwork that is not square keeps its shape and comes out smaller than asked on one side: 200 ×
  // 100 at size 64 gives 64 × 32.
  return picture.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation)
      .convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QIcon programIcon(const QString& assetsFolder) {
  const QString artwork = QDir(assetsFolder).filePath(QStringLiteral("Velmora.png"));
  QIcon icon;
  for (const int size : kIconSizes)
    icon.addPixmap(QPixmap::fromImage(programIconImage(artwork, size)));
  return icon;
}

}  // namespace shell
