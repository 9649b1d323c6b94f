#include "app/sharing/ui/access_rows.h"

#include <utility>

#include <QClipboard>
#include <QFont>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QToolButton>

namespace sharing {

QLabel* smallText(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  QFont font = label->font();
  font.setPointSizeF(font.pointSizeF() * 0.85);
  label->setFont(font);
  label->setWordWrap(true);
  return label;
}

QLabel* valueText(const QString& text, int points, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  QFont font = label->font();
  font.setPointSize(points);
  font.setWeight(QFont::DemiBold);
  label->setFont(font);
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  return label;
}

QToolButton* iconButton(const QString& tip, const QString& iconName, QWidget* parent,
                        std::function<void()> action) {
  auto* button = new QToolButton(parent);
  button->setText(tip);
  button->setToolTip(tip);
  button->setIcon(QIcon::fromTheme(iconName));
  button->setToolButtonStyle(QIcon::hasThemeIcon(iconName) ? Qt::ToolButtonIconOnly
                                                           : Qt::ToolButtonTextOnly);
  button->setMinimumSize(32, 34);
  button->setIconSize(QSize(17, 17));
  QObject::connect(button, &QToolButton::clicked, parent, [a = std::move(action)] { a(); });
  return button;
}

bool toClipboard(const QString& text) {
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (!clipboard) return false;
  clipboard->setText(text);
  return true;
}

}  // namespace sharing
