/*
 * Builds and names one tool button; a parent owns it through Qt's object tree, and without one the
 * caller must delete it.
 */
#include "app/controls/ui/icon_button.h"

#include <QToolButton>

namespace controls {

QToolButton* iconButton(const QIcon& icon, const QString& tip, QWidget* parent) {
  auto* button = new QToolButton(parent);
  button->setIcon(icon);
  button->setToolButtonStyle(Qt::ToolButtonIconOnly);
  button->setToolTip(tip);
  button->setText(tip);  // hidden by the icon-only style
  button->setAccessibleName(tip);
  return button;
}

}  // namespace controls
