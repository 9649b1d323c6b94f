// An icon-only tool button whose tooltip is also its text and accessible name, so assistive
// technology reads what the tooltip shows. The caller places it and connects its click.
#pragma once

#include <QIcon>
#include <QString>

class QToolButton;
class QWidget;

namespace controls {

QToolButton* iconButton(const QIcon& icon, const QString& tip, QWidget* parent);

}  // namespace controls
