// A control's text as assistive technology reads it: the "&" that marks a mnemonic
// removed ("&&" stands for one "&"), and the mnemonic as the key that triggers it.
#pragma once

#include <QString>

namespace accessibility {

QString withoutMnemonic(const QString& text);
// "Alt+X" for the text's mnemonic X; empty when it has none.
QString mnemonicKey(const QString& text);

}  // namespace accessibility
