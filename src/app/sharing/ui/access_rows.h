// The labelled rows and small widgets the access views share.
#pragma once

#include <functional>

#include <QString>

class QLabel;
class QToolButton;
class QWidget;

namespace sharing {

// A label in small type.
QLabel* smallText(const QString& text, QWidget* parent);
// A value on one line in `points`-point semi-bold type, scaled down as far as it must to
// fit the width it gets; selectable.
QLabel* valueText(const QString& text, int points, QWidget* parent);
// An icon button whose text (its accessible name) is also its tooltip.
QToolButton* iconButton(const QString& tip, const QString& iconName, QWidget* parent,
                        std::function<void()> action);
// Puts `text` on the system clipboard; false when there is none.
bool toClipboard(const QString& text);

}  // namespace sharing
