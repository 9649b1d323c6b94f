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
// An icon button of the access views: the action icon `iconName`, `tip` as its tooltip,
// text and accessible name (controls::iconButton), and `action` run on each click.
QToolButton* actionButton(const QString& tip, const QString& iconName, QWidget* parent,
                          std::function<void()> action);
// Puts `text` on the system clipboard; false when there is none.
bool toClipboard(const QString& text);

}  // namespace sharing
