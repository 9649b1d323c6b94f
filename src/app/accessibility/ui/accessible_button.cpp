#include "app/accessibility/ui/accessible_button.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QKeySequence>
#include <QMenu>
#include <QMetaObject>
#include <QPushButton>
#include <QToolButton>

#include "app/accessibility/ui/mnemonic_text.h"

namespace accessibility {

AccessibleButton::AccessibleButton(QAbstractButton* button) : QAccessibleWidget(button) {
  addControllingSignal(button->isCheckable() ? QStringLiteral("toggled(bool)")
                                             : QStringLiteral("clicked()"));
}

QAbstractButton* AccessibleButton::button() const {
  return static_cast<QAbstractButton*>(object());
}

QMenu* AccessibleButton::menu() const {
  if (auto* push = qobject_cast<QPushButton*>(button())) return push->menu();
  if (auto* tool = qobject_cast<QToolButton*>(button())) {
    if (tool->menu() != nullptr) return tool->menu();
    if (tool->defaultAction() != nullptr) return tool->defaultAction()->menu();
  }
  return nullptr;
}

bool AccessibleButton::instantMenu() const {
  if (menu() == nullptr) return false;
  auto* tool = qobject_cast<QToolButton*>(button());
  return tool == nullptr || tool->popupMode() == QToolButton::InstantPopup;
}

bool AccessibleButton::image() const { return button()->property(kImageProperty).toBool(); }

QAccessible::Role AccessibleButton::role() const {
  if (image()) return QAccessible::Graphic;
  if (auto* tool = qobject_cast<QToolButton*>(button()); tool != nullptr && menu() != nullptr) {
    return tool->popupMode() == QToolButton::DelayedPopup ? QAccessible::ButtonDropDown
                                                          : QAccessible::ButtonMenu;
  }
  if (menu() != nullptr) return QAccessible::ButtonMenu;
  if (button()->isCheckable()) {
    // A checkable tool button is a check box even when it is exclusive, as in Qt.
    const bool radio = button()->autoExclusive() && qobject_cast<QToolButton*>(button()) == nullptr;
    return radio ? QAccessible::RadioButton : QAccessible::CheckBox;
  }
  return QAccessible::Button;
}

QAccessible::State AccessibleButton::state() const {
  QAccessible::State s = QAccessibleWidget::state();
  const QAbstractButton* b = button();
  s.checkable = b->isCheckable();
  s.checked = b->isChecked();
  if (const auto* box = qobject_cast<const QCheckBox*>(b)) {
    s.checkStateMixed = box->checkState() == Qt::PartiallyChecked;
  }
  s.pressed = b->isDown();
  if (const auto* push = qobject_cast<const QPushButton*>(b)) s.defaultButton = push->isDefault();
  if (const auto* tool = qobject_cast<const QToolButton*>(b)) s.hotTracked = tool->autoRaise();
  s.hasPopup = menu() != nullptr;
  return s;
}

QString AccessibleButton::text(QAccessible::Text t) const {
  QString str;
  switch (t) {
    case QAccessible::Name:
      str = widget()->accessibleName();
      if (str.isEmpty()) str = withoutMnemonic(button()->text());
      break;
    case QAccessible::Accelerator:
      if (const auto* push = qobject_cast<const QPushButton*>(button());
          push != nullptr && push->isDefault()) {
        str = QKeySequence(Qt::Key_Enter).toString(QKeySequence::NativeText);
      }
      if (str.isEmpty()) str = mnemonicKey(button()->text());
      break;
    default:
      break;
  }
  return str.isEmpty() ? QAccessibleWidget::text(t) : str;
}

// A split button (menu beside the button) has its menu as its one child, as in Qt; any
// other button has its child widgets (a saved connection's card holds its remove button),
// which would otherwise be out of reach.
bool AccessibleButton::splitMenu() const {
  const auto* tool = qobject_cast<const QToolButton*>(button());
  return tool != nullptr && menu() != nullptr && tool->popupMode() == QToolButton::MenuButtonPopup;
}

int AccessibleButton::childCount() const {
  return splitMenu() ? 1 : QAccessibleWidget::childCount();
}

QAccessibleInterface* AccessibleButton::child(int index) const {
  if (!splitMenu()) return QAccessibleWidget::child(index);
  return index == 0 ? QAccessible::queryAccessibleInterface(menu()) : nullptr;
}

int AccessibleButton::indexOfChild(const QAccessibleInterface* child) const {
  if (!splitMenu()) return QAccessibleWidget::indexOfChild(child);
  return child != nullptr && child->object() == menu() ? 0 : -1;
}

QStringList AccessibleButton::actionNames() const {
  QStringList names;
  if (!widget()->isEnabled() || image()) return names;
  if (menu() != nullptr) names << showMenuAction();
  const bool tool = qobject_cast<const QToolButton*>(button()) != nullptr;
  if (tool && instantMenu()) return names;  // a press does nothing but open the menu
  if (!instantMenu()) names << (button()->isCheckable() ? toggleAction() : pressAction());
  return names << QAccessibleWidget::actionNames();
}

void AccessibleButton::doAction(const QString& actionName) {
  QAbstractButton* b = button();
  if (!b->isEnabled() || image()) return;
  if (actionName == showMenuAction() || (actionName == pressAction() && instantMenu())) {
    if (menu() == nullptr) return;
    // Opening the menu waits in its own loop until it closes; the request that asked for
    // it returns first.
    if (auto* tool = qobject_cast<QToolButton*>(b)) {
      QMetaObject::invokeMethod(tool, &QToolButton::showMenu, Qt::QueuedConnection);
    } else if (auto* push = qobject_cast<QPushButton*>(b)) {
      QMetaObject::invokeMethod(push, &QPushButton::showMenu, Qt::QueuedConnection);
    }
  } else if (actionName == pressAction() || actionName == toggleAction()) {
    // The click runs once the request has returned, as the mouse's does: a screen that
    // opens a dialog of its own loop from it does not hold the request open.
    QMetaObject::invokeMethod(b, &QAbstractButton::click, Qt::QueuedConnection);
  } else {
    QAccessibleWidget::doAction(actionName);
  }
}

QStringList AccessibleButton::keyBindingsForAction(const QString& actionName) const {
  if (actionName == pressAction() || actionName == toggleAction()) {
    return {button()->shortcut().toString()};
  }
  return {};
}

}  // namespace accessibility
