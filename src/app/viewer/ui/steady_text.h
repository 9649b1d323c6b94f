// SteadyText: sets a text that changes from frame to frame (a frame number, a byte count,
// a latency) on a label or button in a laid-out row. The widget keeps a fixed size that
// follows the text's shape — its length with every digit taken as the font's widest one —
// so a new figure of the same shape repaints the widget alone: no new size hint is worked
// out and the row is not laid out again. One per widget: it remembers the sizes for the
// widget's font, and forgets them when the font changes. UI thread only.
#pragma once

#include <optional>

#include <QChar>
#include <QFont>
#include <QGlyphRun>
#include <QHash>
#include <QLabel>
#include <QPointF>
#include <QRawFont>
#include <QSize>
#include <QString>
#include <QWidget>

namespace viewer {

class SteadyText {
 public:
  template <class Widget>  // QLabel or QAbstractButton: text(), setText(), sizeHint()
  void set(Widget* widget, const QString& text) {
    if (widget->text() == text) return;
    if (widget->font() != font_) {
      font_ = widget->font();
      sizes_.clear();
      widest_ = QChar();
    }
    const QString key = shape(*widget, text);
    auto size = sizes_.constFind(key);
    if (size == sizes_.constEnd()) {
      if (sizes_.size() >= kMaxShapes) sizes_.clear();
      widget->setText(key);  // the shape's own size, once
      size = sizes_.insert(key, widget->sizeHint());
    }
    widget->setText(text);
    if (widget->minimumSize() != *size || widget->maximumSize() != *size)
      widget->setFixedSize(*size);
  }

 private:
  static constexpr qsizetype kMaxShapes = 64;

  // `text` with each digit replaced by the widest digit of the widget's font.
  QString shape(const QWidget& widget, const QString& text);

  QFont font_;  // the font the sizes and the widest digit are of
  QHash<QString, QSize> sizes_;
  QChar widest_;  // found on first use
};

// FigureLabel: a plain-text label for such a figure. Its text stays the label's text, which
// accessibility reads; it paints that one line itself at its baseline, left and vertically
// centred as a label would. A figure's few characters (digits, units) are drawn from their
// glyphs in the font, kept with their advances, without shaping the text anew each time;
// a character the font lacks sends the whole line through ordinary text drawing.
class FigureLabel : public QLabel {
 public:
  explicit FigureLabel(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  struct Glyph {
    quint32 index = 0;  // 0: not in the font
    qreal advance = 0;
  };
  // The glyphs of `text` placed from `origin` on; false when one is missing.
  bool place(const QString& text, QPointF origin, QGlyphRun& run);

  std::optional<QFont> glyphFont_;  // the font the glyphs below are of
  QRawFont raw_;
  QHash<char16_t, Glyph> glyphs_;
};

}  // namespace viewer
