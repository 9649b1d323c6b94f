// The accessible interface of a button (push, tool, check or radio button): the role,
// name and states assistive technology reads are Qt's, and its actions are the user's:
// "Press" and "Toggle" click the button as the mouse does (a checkable button changes
// its state through the click, so `clicked` and `toggled` both arrive and the screen's
// own answer decides what is shown), "ShowMenu" opens the button's menu as a press on it
// does. Both happen on the event loop right after the request returns. A disabled button
// does nothing. A button marked with kImageProperty (a mere picture, see presentAsImage) is
// a graphic with no action. Widgets inside the button are its children. The interface does not own
// the button.
#pragma once

#include <QAccessibleWidget>

class QAbstractButton;
class QMenu;

namespace accessibility {

// The dynamic property, true on a button that is only a picture.
inline constexpr char kImageProperty[] = "accessibility-image";

class AccessibleButton final : public QAccessibleWidget {
 public:
  explicit AccessibleButton(QAbstractButton* button);

  QAccessible::Role role() const override;
  QAccessible::State state() const override;
  QString text(QAccessible::Text t) const override;
  int childCount() const override;
  QAccessibleInterface* child(int index) const override;
  int indexOfChild(const QAccessibleInterface* child) const override;

  QStringList actionNames() const override;
  void doAction(const QString& actionName) override;
  QStringList keyBindingsForAction(const QString& actionName) const override;

 private:
  QAbstractButton* button() const;
  bool image() const;        // a picture only (kImageProperty)
  QMenu* menu() const;       // the menu it opens, if any
  bool instantMenu() const;  // a press opens the menu and does nothing else
  bool splitMenu() const;    // a tool button with its menu beside it
};

}  // namespace accessibility
