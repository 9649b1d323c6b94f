/*
 * Answers for a combo box's shown text, its parts and its two actions. Both action names take the
 * same path: doAction queues one step on the box, and that step looks at the popup only when it
 * runs, then opens it, confirms the item newlySelected finds, or closes it. Choosing therefore
 * takes two requests, with a selection made in the list between them. The interface keeps no state
 * of its own; the popup and its selection model hold it.
 */
#include "app/accessibility/ui/accessible_combo_box.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCoreApplication>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QMetaObject>
#include <QPointer>

namespace accessibility {

namespace {

// The item selected in the open popup's list when it is not the box's current one.
QModelIndex newlySelected(const QComboBox& box) {
  const QItemSelectionModel* selection = box.view()->selectionModel();
  if (selection == nullptr) return {};
  for (const QModelIndex& index : selection->selectedIndexes()) {
    // Only the shown column counts, so a row selected across several columns matches once. With
    // row 2 current and row 4 selected, row 4 is returned; with only row 2 selected the result is
    // invalid.
    if (index.column() == box.modelColumn() && index.row() != box.currentIndex()) return index;
  }
  return {};
}

}  // namespace

AccessibleComboBox::AccessibleComboBox(QComboBox* box)
    : QAccessibleWidget(box, QAccessible::ComboBox) {}

QComboBox* AccessibleComboBox::comboBox() const { return static_cast<QComboBox*>(object()); }

QString AccessibleComboBox::text(QAccessible::Text t) const {
  QString str;
  switch (t) {
    case QAccessible::Name:  // on this desktop a box is named by what it shows
    case QAccessible::Value:
      // An editable box may hold typed text that matches no item, so its field is read instead of
      // the current item.
      str = comboBox()->isEditable() ? comboBox()->lineEdit()->text() : comboBox()->currentText();
      break;
    case QAccessible::Accelerator:
      str = QKeySequence(Qt::Key_Down).toString(QKeySequence::NativeText);
      break;
    default:
      break;
  }
  return str.isEmpty() ? QAccessibleWidget::text(t) : str;
}

int AccessibleComboBox::childCount() const { return comboBox()->isEditable() ? 2 : 1; }

QAccessibleInterface* AccessibleComboBox::child(int index) const {
  // Index 0 is the list and 1 the field; childCount and indexOfChild must keep this numbering.
  if (index == 0) return QAccessible::queryAccessibleInterface(comboBox()->view());
  if (index == 1 && comboBox()->isEditable()) {
    return QAccessible::queryAccessibleInterface(comboBox()->lineEdit());
  }
  return nullptr;
}

int AccessibleComboBox::indexOfChild(const QAccessibleInterface* child) const {
  if (child->object() == comboBox()->view()) return 0;
  if (comboBox()->isEditable() && child->object() == comboBox()->lineEdit()) return 1;
  return -1;
}

QAccessibleInterface* AccessibleComboBox::childAt(int x, int y) const {
  if (comboBox()->isEditable() && comboBox()->lineEdit()->rect().contains(x, y)) return child(1);
  return nullptr;
}

QStringList AccessibleComboBox::actionNames() const { return {showMenuAction(), pressAction()}; }

void AccessibleComboBox::doAction(const QString& actionName) {
  if (actionName != showMenuAction() && actionName != pressAction()) return;
  QComboBox* box = comboBox();
  if (!box->isEnabled()) return;
  // Queued so that the request returns before a popup opens or `activated` handlers run. The box
  // can be destroyed in between, hence the QPointer.
  QMetaObject::invokeMethod(
      box,
      [box = QPointer<QComboBox>(box)] {
        if (box == nullptr) return;
        if (!box->view()->isVisible()) {
          box->showPopup();
          return;
        }
        const QModelIndex chosen = newlySelected(*box);
        if (!chosen.isValid()) {
          box->hidePopup();
          return;
        }
        // Enter on the list's current item: the popup closes and the box takes the item
        // with `activated`, as for the keyboard.
        box->view()->setCurrentIndex(chosen);
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QCoreApplication::sendEvent(box->view(), &enter);
      },
      Qt::QueuedConnection);
}

QStringList AccessibleComboBox::keyBindingsForAction(const QString&) const { return {}; }

}  // namespace accessibility
