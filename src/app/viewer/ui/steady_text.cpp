/*
 * Makes changing figures cheap to show: one part reduces a text to a shape whose size can be
 * reused, the other paints a line from cached glyphs and falls back to ordinary text drawing when
 * place() fails.
 */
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
  // With 8 as the widest digit, "12.5" and "47.9" both give "88.8" and so share one size.
  QString key = text;
  for (QChar& c : key) {
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) c = widest_;
  }
  return key;
}

FigureLabel::FigureLabel(QWidget* parent) : QLabel(parent) {
  setTextFormat(Qt::PlainText);  // painted as it stands, never as markup
}

bool FigureLabel::place(const QString& text, QPointF origin, QGlyphRun& run) {
  // Glyph indexes are valid for one font only, so a new font empties the cache; the first call
  // always loads.
  if (glyphFont_ != font()) {
    glyphFont_ = font();
    raw_ = QRawFont::fromFont(*glyphFont_);
    glyphs_.clear();
  }
  if (!raw_.isValid()) return false;
  QList<quint32> indexes;
  QList<QPointF> positions;
  indexes.reserve(text.size());
  positions.reserve(text.size());
  for (const QChar c : text) {
    if (c.isSurrogate()) return false;
    auto glyph = glyphs_.constFind(c.unicode());
    if (glyph == glyphs_.constEnd()) {
      Glyph g;
      const QList<quint32> found = raw_.glyphIndexesForString(QString(c));
      // A character without a single usable glyph is cached with index 0, so it is not looked up
      // again.
      if (found.size() == 1 && found.front() != 0) {
        g.index = found.front();
        g.advance = raw_.advancesForGlyphIndexes(found).front().x();
      }
      glyph = glyphs_.insert(c.unicode(), g);
    }
    if (glyph->index == 0) return false;
    indexes.push_back(glyph->index);
    // Each position is taken before the advance is added: from x 10 with advances of 7, glyphs
    // stand at 10, 17 and 24.
    positions.push_back(origin);
    origin.rx() += glyph->advance;
  }
  run.setRawFont(raw_);
  run.setGlyphIndexes(indexes);
  run.setPositions(positions);
  return true;
}

void FigureLabel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setPen(
      palette().color(isEnabled() ? QPalette::Normal : QPalette::Disabled, foregroundRole()));
  const QFontMetrics metrics = fontMetrics();
  const QRect area = contentsRect();
  const QPoint origin(area.left(),
                      area.top() + (area.height() - metrics.height()) / 2 + metrics.ascent());
  QGlyphRun run;
  if (place(text(), origin, run)) {
    // The positions already include the origin, hence the zero offset.
    painter.drawGlyphRun(QPointF(), run);
  } else {
    painter.setFont(font());
    painter.drawText(origin, text());
  }
}

}  // namespace viewer
