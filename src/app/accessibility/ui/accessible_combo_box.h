// The accessible interface of a combo box: role, name (its current text), children (the
// popup's list, and the field of an editable one) and actions as Qt gives them, with the
// choice made as the user makes it: "ShowMenu" / "Press" open the popup, and the same
// action on the open popup chooses the item selected in its list (through the list
// items' own "Toggle") as Enter does, so the box's current item changes with
// `activated`; with nothing newly selected it closes the popup. The choice runs on the
// event loop right after the request returns. The interface does not own the box.
#pragma once

#include <QAccessibleWidget>

class QComboBox;

namespace accessibility {

class AccessibleComboBox final : public QAccessibleWidget {
 public:
  explicit AccessibleComboBox(QComboBox* box);

  QString text(QAccessible::Text t) const override;
  int childCount() const override;
  QAccessibleInterface* child(int index) const override;
  int indexOfChild(const QAccessibleInterface* child) const override;
  QAccessibleInterface* childAt(int x, int y) const override;

  QStringList actionNames() const override;
  void doAction(const QString& actionName) override;
  QStringList keyBindingsForAction(const QString& actionName) const override;

 private:
  QComboBox* comboBox() const;
};

}  // namespace accessibility
