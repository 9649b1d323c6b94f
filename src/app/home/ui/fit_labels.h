// Labels that fit the width their layout gives them instead of widening it: FittedLabel
// draws its one line scaled down (never up) when it is narrower than the text, as large
// type that must stay whole does (a device ID, the product name); ElidedLabel cuts its
// line with an ellipsis. Both keep the whole text as text() (their accessible name), and ask
// for little minimum width, so a narrow window never scrolls sideways for them.
#pragma once

#include <QLabel>

namespace home {

class FittedLabel : public QLabel {
  Q_OBJECT

 public:
  explicit FittedLabel(const QString& text, QWidget* parent = nullptr);
  QSize minimumSizeHint() const override;
  // The factor the text is drawn at (1 when it fits).
  double scale() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

class ElidedLabel : public QLabel {
  Q_OBJECT

 public:
  explicit ElidedLabel(const QString& text, QWidget* parent = nullptr);
  QSize minimumSizeHint() const override;
  // The line as it is drawn at the current width.
  QString shownText() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace home
