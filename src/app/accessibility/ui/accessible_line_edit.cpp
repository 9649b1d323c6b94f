/*
 * Lets assistive technology read a line edit and change it through the steps of typing. Reading
 * goes through displayText(), so a masked field gives out its mask. Edits of the value all end in
 * typeOver, which checks that the field takes input, clamps the range, selects it and inserts over
 * it. Selection and caret are not copied here: they are the field's own, so an edit moves what the
 * user sees. interface_cast hands out the text and editable-text sides of the same object.
 */
#include "app/accessibility/ui/accessible_line_edit.h"

#include <QFontMetrics>
#include <QLineEdit>

#include <algorithm>

namespace accessibility {

namespace {

constexpr int kCaret = -2;  // the offset that stands for the caret's position

}  // namespace

AccessibleLineEdit::AccessibleLineEdit(QLineEdit* edit)
    : QAccessibleWidget(edit, QAccessible::EditableText) {
  // Names the signals through which Qt's base class finds the objects this field controls; the
  // signatures are matched as strings, so they must stay exact.
  addControllingSignal(QStringLiteral("textChanged(const QString&)"));
  addControllingSignal(QStringLiteral("returnPressed()"));
}

QLineEdit* AccessibleLineEdit::lineEdit() const { return static_cast<QLineEdit*>(object()); }

void AccessibleLineEdit::typeOver(int start, int end, const QString& text) {
  QLineEdit* edit = lineEdit();
  if (!edit->isEnabled() || edit->isReadOnly()) return;
  const int length = static_cast<int>(edit->text().size());
  start = std::clamp(start, 0, length);
  // The end is clamped against the already clamped start, so the range never runs backwards. In
  // "hello", a request for 7 to 2 becomes 5 to 5, an insertion at the end.
  end = std::clamp(end, start, length);
  // Nothing to remove and nothing to add: leave the user's selection and caret alone.
  if (start == end && text.isEmpty()) return;
  if (start == end) {
    // insert() replaces whatever is selected, so a selection left by the user must go first or a
    // pure insertion would delete it.
    edit->deselect();
    edit->setCursorPosition(start);
  } else {
    edit->setSelection(start, end - start);
  }
  edit->insert(text);  // replaces the selection, validated, and emits textEdited
}

QString AccessibleLineEdit::text(QAccessible::Text t) const {
  QString str;
  // An empty value falls through to Qt's answer below; the placeholder serves only as a
  // description, never as the value.
  if (t == QAccessible::Value) str = lineEdit()->displayText();
  if (str.isEmpty()) str = QAccessibleWidget::text(t);
  if (str.isEmpty() && t == QAccessible::Description) str = lineEdit()->placeholderText();
  return str;
}

void AccessibleLineEdit::setText(QAccessible::Text t, const QString& text) {
  if (t != QAccessible::Value) {
    QAccessibleWidget::setText(t, text);
    return;
  }
  // The whole text is the range, so an empty new value clears the field.
  typeOver(0, static_cast<int>(lineEdit()->text().size()), text);
}

QAccessible::State AccessibleLineEdit::state() const {
  QAccessible::State s = QAccessibleWidget::state();
  const QLineEdit* edit = lineEdit();
  s.editable = true;
  s.readOnly = edit->isReadOnly();
  // Any echo mode that hides or delays the typed characters counts as a password field, not just
  // the masked one.
  s.passwordEdit = edit->echoMode() != QLineEdit::Normal;
  s.selectableText = true;
  return s;
}

void* AccessibleLineEdit::interface_cast(QAccessible::InterfaceType t) {
  switch (t) {
    case QAccessible::TextInterface:
      // The result is a void pointer, and each base class sits at its own address within the
      // object, so the cast to the exact interface is what makes the pointer usable.
      return static_cast<QAccessibleTextInterface*>(this);
    case QAccessible::EditableTextInterface:
      return static_cast<QAccessibleEditableTextInterface*>(this);
    default:
      return QAccessibleWidget::interface_cast(t);
  }
}

void AccessibleLineEdit::selection(int selectionIndex, int* startOffset, int* endOffset) const {
  *startOffset = *endOffset = 0;
  // A line edit has at most one selection, index 0; any other index reports the empty range 0 to
  // 0.
  if (selectionIndex != 0 || !lineEdit()->hasSelectedText()) return;
  *startOffset = lineEdit()->selectionStart();
  *endOffset = lineEdit()->selectionEnd();
}

int AccessibleLineEdit::selectionCount() const { return lineEdit()->hasSelectedText() ? 1 : 0; }

void AccessibleLineEdit::addSelection(int startOffset, int endOffset) {
  setSelection(0, startOffset, endOffset);
}

void AccessibleLineEdit::removeSelection(int selectionIndex) {
  if (selectionIndex == 0) lineEdit()->deselect();
}

void AccessibleLineEdit::setSelection(int selectionIndex, int startOffset, int endOffset) {
  // The field wants a start and a length, not two offsets: 2 to 5 becomes start 2, length 3.
  if (selectionIndex == 0) lineEdit()->setSelection(startOffset, endOffset - startOffset);
}

int AccessibleLineEdit::cursorPosition() const { return lineEdit()->cursorPosition(); }

void AccessibleLineEdit::setCursorPosition(int position) {
  lineEdit()->setCursorPosition(position);
}

QString AccessibleLineEdit::text(int startOffset, int endOffset) const {
  if (startOffset > endOffset) return {};
  return lineEdit()->displayText().mid(startOffset, endOffset - startOffset);
}

QString AccessibleLineEdit::textBeforeOffset(int offset, QAccessible::TextBoundaryType type,
                                             int* startOffset, int* endOffset) const {
  if (offset == kCaret) offset = cursorPosition();
  return QAccessibleTextInterface::textBeforeOffset(offset, type, startOffset, endOffset);
}

QString AccessibleLineEdit::textAfterOffset(int offset, QAccessible::TextBoundaryType type,
                                            int* startOffset, int* endOffset) const {
  if (offset == kCaret) offset = cursorPosition();
  return QAccessibleTextInterface::textAfterOffset(offset, type, startOffset, endOffset);
}

QString AccessibleLineEdit::textAtOffset(int offset, QAccessible::TextBoundaryType type,
                                         int* startOffset, int* endOffset) const {
  if (offset == kCaret) offset = cursorPosition();
  return QAccessibleTextInterface::textAtOffset(offset, type, startOffset, endOffset);
}

int AccessibleLineEdit::characterCount() const {
  return static_cast<int>(lineEdit()->displayText().size());
}

// Measured from the caret, whose rectangle the field reports wherever its text has
// scrolled to.
QRect AccessibleLineEdit::characterRect(int offset) const {
  const QLineEdit* edit = lineEdit();
  const QString shown = edit->displayText();
  // The position after the last character has no rectangle, though the caret can stand there.
  if (offset < 0 || offset >= shown.size()) return {};
  const QFontMetrics metrics(edit->font());
  const int caret = edit->cursorPosition();
  const QRect caretRect = edit->inputMethodQuery(Qt::ImCursorRectangle).toRect();
  // In "hello" with the caret at 2, offset 4 lies the width of "ll" to the right and offset 0 the
  // width of "he" to the left.
  const int between = offset >= caret
                          ? metrics.horizontalAdvance(shown.mid(caret, offset - caret))
                          : -metrics.horizontalAdvance(shown.mid(offset, caret - offset));
  const QRect rect(caretRect.center().x() + between, caretRect.top(),
                   metrics.horizontalAdvance(shown.mid(offset, 1)), metrics.height());
  return rect.translated(edit->mapToGlobal(QPoint(0, 0)));
}

int AccessibleLineEdit::offsetAtPoint(const QPoint& point) const {
  return lineEdit()->cursorPositionAt(lineEdit()->mapFromGlobal(point));
}

void AccessibleLineEdit::scrollToSubstring(int startIndex, int endIndex) {
  // The end is visited first and the start last, so the start is sure to be in view when the range
  // is wider than the field. The caret stays at the start.
  lineEdit()->setCursorPosition(endIndex);
  lineEdit()->setCursorPosition(startIndex);
}

QString AccessibleLineEdit::attributes(int offset, int* startOffset, int* endOffset) const {
  *startOffset = *endOffset = offset;  // a line edit's text has no attributes
  return {};
}

void AccessibleLineEdit::deleteText(int startOffset, int endOffset) {
  typeOver(startOffset, endOffset, {});
}

void AccessibleLineEdit::insertText(int offset, const QString& text) {
  typeOver(offset, offset, text);
}

void AccessibleLineEdit::replaceText(int startOffset, int endOffset, const QString& text) {
  typeOver(startOffset, endOffset, text);
}

}  // namespace accessibility
