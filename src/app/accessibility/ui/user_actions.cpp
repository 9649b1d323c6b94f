#include "app/accessibility/ui/user_actions.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessible>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPointer>

#include "app/accessibility/ui/accessible_button.h"
#include "app/accessibility/ui/accessible_combo_box.h"
#include "app/accessibility/ui/accessible_line_edit.h"

namespace accessibility {

namespace {

constexpr char kFollower[] = "accessibility-selection-follower";

// An item selected in a single-selection view while another is current becomes the current
// one, as a click or an arrow key makes it: Qt's accessible item actions only select, so a
// screen that follows the current item (a licence list and its text) would show one item
// chosen and another's content. Attached once per view, to the selection model it has when
// first asked about; Qt's interface serves the view.
void followSelection(QAbstractItemView* view) {
  if (view->findChild<QObject*>(QLatin1String(kFollower), Qt::FindDirectChildrenOnly) != nullptr) {
    return;
  }
  QItemSelectionModel* selection = view->selectionModel();
  if (selection == nullptr) return;
  auto* follower = new QObject(view);
  follower->setObjectName(QLatin1String(kFollower));
  QObject::connect(selection, &QItemSelectionModel::selectionChanged, follower,
                   [view = QPointer<QAbstractItemView>(view)](const QItemSelection& selected) {
                     if (view == nullptr ||
                         view->selectionMode() != QAbstractItemView::SingleSelection ||
                         selected.isEmpty() || view->selectionModel() == nullptr) {
                       return;
                     }
                     const QModelIndex index = selected.indexes().front();
                     if (index.row() == view->currentIndex().row() &&
                         index.parent() == view->currentIndex().parent()) {
                       return;
                     }
                     view->selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
                   });
}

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
  if (auto* view = qobject_cast<QAbstractItemView*>(object)) followSelection(view);
  return nullptr;
}

}  // namespace

void presentAsImage(QAbstractButton* button, const QString& name) {
  button->setAccessibleName(name);
  button->setProperty(kImageProperty, true);
}

void installUserActions() {
  // Removed first so that a second call does not install the factory twice.
  QAccessible::removeFactory(&userActionsFactory);
  QAccessible::installFactory(&userActionsFactory);
}

}  // namespace accessibility
