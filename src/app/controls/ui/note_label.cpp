/*
 * Makes one wrapping label, owned by its parent if given one.
 */
#include "app/controls/ui/note_label.h"

#include <QLabel>

namespace controls {

QLabel* note(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setWordWrap(true);
  return label;
}

}  // namespace controls
