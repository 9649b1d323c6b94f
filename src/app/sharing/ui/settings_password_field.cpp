#include "app/sharing/ui/settings_password_field.h"

#include <algorithm>

#include <QLineEdit>
#include <QString>

namespace sharing {

void makePasswordField(QLineEdit& field) {
  field.setEchoMode(QLineEdit::Password);
  field.setCompleter(nullptr);
  field.setInputMethodHints(Qt::ImhSensitiveData | Qt::ImhNoPredictiveText | Qt::ImhHiddenText);
  field.setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 8226; }"));
  field.setContextMenuPolicy(Qt::NoContextMenu);
}

void wipePasswordField(QLineEdit& field) {
  QString text = field.text();  // shares the field's own buffer
  // Text set from a literal lives in read-only storage and was never typed.
  if (!text.isEmpty() && text.data_ptr().isMutable()) {
    // Written through the shared buffer on purpose: a detaching write would copy it.
    auto* chars = const_cast<QChar*>(text.constData());
    std::fill(chars, chars + text.size(), QChar(u'\0'));
  }
  field.setText(QString());  // also drops the undo history
}

}  // namespace sharing
