/*
 * Both functions scan left to right and take "&" with its next character as one pair, so "&&"
 * never marks a mnemonic.
 */
#include "app/accessibility/ui/mnemonic_text.h"

#include <QKeySequence>

namespace accessibility {

QString withoutMnemonic(const QString& text) {
  QString plain;
  plain.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i] != u'&') {
      plain += text[i];
    } else if (i + 1 < text.size()) {
      // "&Save && quit" gives "Save & quit"; a lone "&" at the end is dropped.
      plain += text[++i];  // the marked character, or the second "&" of "&&"
    }
  }
  return plain;
}

QString mnemonicKey(const QString& text) {
  for (qsizetype i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != u'&') continue;
    if (text[i + 1] == u'&') {
      ++i;  // a literal "&"
      continue;
    }
    return QKeySequence(Qt::ALT).toString(QKeySequence::NativeText) + text[i + 1].toUpper();
  }
  return {};
}

}  // namespace accessibility
