#include "app/accessibility/ui/user_actions.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QComboBox>
#include <QLineEdit>

#include "app/accessibility/ui/accessible_button.h"
#include "app/accessibility/ui/accessible_combo_box.h"
#include "app/accessibility/ui/accessible_line_edit.h"

namespace accessibility {

namespace {

// Asked with each class name of the object's chain, most derived first; the first answer
// is kept for the object's life.
QAccessibleInterface* userActionsFactory(const QString&, QObject* object) {
  if (auto* button = qobject_cast<QAbstractButton*>(object)) return new AccessibleButton(button);
  if (auto* box = qobject_cast<QComboBox*>(object)) return new AccessibleComboBox(box);
  if (auto* edit = qobject_cast<QLineEdit*>(object)) {
    // A spin box's field is reached through the spin box's own interface, as in Qt.
    if (edit->objectName() == QLatin1String("qt_spinbox_lineedit")) return nullptr;
    return new AccessibleLineEdit(edit);
  }
  return nullptr;
}

}  // namespace

void installUserActions() {
  // Removed first so that a second call does not install the factory twice.
  QAccessible::removeFactory(&userActionsFactory);
  QAccessible::installFactory(&userActionsFactory);
}

}  // namespace accessibility
