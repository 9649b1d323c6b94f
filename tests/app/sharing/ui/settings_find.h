// Finding the widgets of the sharing dialogs as a screen reader does: by their visible text.
#pragma once

#include <QList>
#include <QString>
#include <QWidget>

namespace sharing::fixtures {

// The first descendant of type W whose text() is `text`, or null.
template <class W>
W* byText(QWidget& root, const QString& text) {
  const QList<W*> all = root.findChildren<W*>();
  for (W* w : all) {
    if (w->text() == text) return w;
  }
  return nullptr;
}

}  // namespace sharing::fixtures
