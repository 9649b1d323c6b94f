#include "app/sharing/ui/dialog_fit.h"

#include <QDialog>
#include <QLayout>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>

namespace sharing {

void fitToContent(QDialog& dialog, QScrollArea& scroll) {
  QWidget* content = scroll.widget();
  if (content == nullptr) return;
  // A fixed-width column says its width through its minimum, not its size hint.
  const QSize hint(std::max(content->minimumWidth(), content->sizeHint().width()),
                   content->sizeHint().height());
  const int bar = scroll.verticalScrollBar()->sizeHint().width();
  scroll.setMinimumWidth(hint.width() + bar);
  // What the dialog holds besides the scroll area (margins, notices, buttons) plus the
  // whole content.
  int height = dialog.sizeHint().height() - scroll.sizeHint().height() + hint.height();
  const QWidget* over =
      dialog.parentWidget() != nullptr ? dialog.parentWidget()->window() : nullptr;
  if (over != nullptr) {
    height = std::min(height, over->height());
  } else if (const QScreen* screen = dialog.screen()) {
    height = std::min(height, screen->availableGeometry().height());
  }
  dialog.resize(dialog.sizeHint().width(), height);
}

}  // namespace sharing
