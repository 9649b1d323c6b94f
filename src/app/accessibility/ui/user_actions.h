// Makes what assistive technology does to a control the same as what the user does with
// mouse and keyboard. Qt's own interfaces toggle a checkable button without a click
// (`toggled` only) and write a line edit's text without an edit (no `textEdited`), so a
// screen that acts on `clicked` / `textEdited` would show a state it never took and keep
// a value other than the one shown, and its combo boxes cannot be chosen from at all
// (selecting an item of the popup only highlights it). The factory installed here answers
// for every QAbstractButton, QComboBox and QLineEdit with AccessibleButton,
// AccessibleComboBox and AccessibleLineEdit; an item view keeps Qt's interface, and the
// item its accessible action selects becomes its current item. All other widgets keep
// Qt's interfaces.
//
// Install once per process, after the QApplication is made and before the first control
// is queried (an interface already handed out stays in Qt's cache). Safe to call again.
#pragma once

class QAbstractButton;
class QString;

namespace accessibility {

void installUserActions();

// Marks `button` as the picture it shows, for a button that only decorates (a line edit's
// leading icon, which does nothing when pressed): with the factory installed, assistive
// technology sees an image named `name` with no action, not an empty push button.
void presentAsImage(QAbstractButton* button, const QString& name);

}  // namespace accessibility
