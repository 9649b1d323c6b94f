// Waiting for a dialog as a screen reader finds it: the visible top-level dialog with the
// given title.
#pragma once

#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QString>

namespace sharingtest {

// The open dialog titled `title`, waiting for it up to `ms` milliseconds; null after that.
inline QDialog* dialogTitled(const QString& title, int ms = 2000) {
  QDeadlineTimer deadline(ms);
  do {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* dialog = qobject_cast<QDialog*>(w);
      if (dialog != nullptr && dialog->isVisible() && dialog->windowTitle() == title) return dialog;
    }
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  } while (!deadline.hasExpired());
  return nullptr;
}

}  // namespace sharingtest
