#include "app/sharing/ui/access_rows.h"

#include <utility>

#include <QClipboard>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QToolButton>

#include "app/controls/ui/icon_button.h"
#include "app/sharing/ui/action_icons.h"

namespace sharing {

QLabel* smallText(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  QFont font = label->font();
  font.setPointSizeF(font.pointSizeF() * 0.85);
  label->setFont(font);
  label->setWordWrap(true);
  return label;
}

namespace {

// The smallest type a value is scaled down to.
constexpr qreal kLeastPoints = 7;

// Asks for the room of its full-size type and, given less, shrinks its type to fit.
class FittedValue final : public QLabel {
 public:
  FittedValue(const QString& text, int points, QWidget* parent) : QLabel(text, parent) {
    full_ = font();
    full_.setPointSize(points);
    full_.setWeight(QFont::DemiBold);
    setFont(full_);
  }

  QSize sizeHint() const override {
    const QFontMetrics metrics(full_);
    const int frame = 2 * (margin() + frameWidth());
    return {metrics.horizontalAdvance(text()) + frame + 1, metrics.height() + frame};
  }
  QSize minimumSizeHint() const override {
    QFont least = full_;
    least.setPointSizeF(kLeastPoints);
    const int frame = 2 * (margin() + frameWidth());
    return {QFontMetrics(least).horizontalAdvance(text()) + frame + 1, sizeHint().height()};
  }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QLabel::resizeEvent(event);
    const int room = contentsRect().width();
    QFont scaled = full_;
    for (qreal points = full_.pointSizeF(); points > kLeastPoints; points -= 0.5) {
      scaled.setPointSizeF(points);
      if (QFontMetrics(scaled).horizontalAdvance(text()) < room) break;
    }
    if (scaled != font()) setFont(scaled);
  }

 private:
  QFont full_;
};

}  // namespace

QLabel* valueText(const QString& text, int points, QWidget* parent) {
  auto* label = new FittedValue(text, points, parent);
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  return label;
}

QToolButton* actionButton(const QString& tip, const QString& iconName, QWidget* parent,
                          std::function<void()> action) {
  QToolButton* button = controls::iconButton(actionIcon(iconName), tip, parent);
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
