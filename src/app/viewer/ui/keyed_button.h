// KeyedButton: a tool button that can show its shortcut's key name in small type after
// its label ("适应  F1"). The button's text stays the label alone, so accessibility reads
// the visible label; the key name is drawn beside it. UI thread only.
#pragma once

#include <QToolButton>

namespace viewer {

class KeyedButton : public QToolButton {
  Q_OBJECT

 public:
  explicit KeyedButton(QWidget* parent = nullptr) : QToolButton(parent) {}
  // An empty name draws the label alone.
  void setKeyName(const QString& name);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString keyName_;
};

}  // namespace viewer
