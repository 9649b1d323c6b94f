// BusySpinner: the status overlay's spinner, a ring of dots whose bright end turns while
// the widget is shown (its timer runs only while it is visible). Its accessible name is
// given by the owner. UI thread only.
#pragma once

#include <QBasicTimer>
#include <QWidget>

namespace viewer {

class BusySpinner : public QWidget {
  Q_OBJECT

 public:
  explicit BusySpinner(QWidget* parent = nullptr);
  QSize sizeHint() const override { return {kSide, kSide}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void timerEvent(QTimerEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  static constexpr int kSide = 36;
  static constexpr int kDots = 12;
  static constexpr int kStepMs = 80;  // one turn a second

  QBasicTimer timer_;
  int step_ = 0;
};

}  // namespace viewer
