// ConnectField: the home page's connect field as the root screen owns it: its text and
// selection, and the requests to focus it. The page's line edit mirrors it both ways, so
// the root screen's decisions (open a saved entry, connect, replace) never touch a widget.
// UI thread only.
#pragma once

#include <QObject>
#include <QString>

#include "app/home/home_layout.h"

namespace home {

class ConnectField : public QObject {
  Q_OBJECT

 public:
  using QObject::QObject;

  const layout::FieldValue& value() const { return value_; }
  const QString& text() const { return value_.text; }
  // Sets the text with a selection (a collapsed one at `selectionStart`).
  void setValue(layout::FieldValue value);
  void setText(const QString& text) { setValue({text, int(text.size()), 0}); }
  void clear() { setText({}); }
  void requestFocus() { emit focusRequested(); }

 signals:
  void changed();
  void focusRequested();

 private:
  layout::FieldValue value_;
};

}  // namespace home
