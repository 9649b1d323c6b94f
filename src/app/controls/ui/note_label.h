// A note: a label whose text wraps at the width its layout gives it.
#pragma once

#include <QString>

class QLabel;
class QWidget;

namespace controls {

QLabel* note(const QString& text, QWidget* parent);

}  // namespace controls
