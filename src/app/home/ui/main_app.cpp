#include "app/home/ui/main_app.h"

#include <QApplication>
#include <QFont>
#include <QLocale>
#include <QVariantAnimation>

#include "app/home/ui/desktop.h"
#include "app/theme/dark_theme.h"

namespace home {
namespace {

constexpr QPalette::ColorRole kRoles[] = {
    QPalette::Window,        QPalette::WindowText,  QPalette::Base,
    QPalette::AlternateBase, QPalette::Text,        QPalette::Button,
    QPalette::ButtonText,    QPalette::Highlight,   QPalette::HighlightedText,
    QPalette::ToolTipBase,   QPalette::ToolTipText, QPalette::PlaceholderText,
};

QColor mix(const QColor& a, const QColor& b, double t) {
  return QColor::fromRgbF(static_cast<float>(a.redF() + (b.redF() - a.redF()) * t),
                          static_cast<float>(a.greenF() + (b.greenF() - a.greenF()) * t),
                          static_cast<float>(a.blueF() + (b.blueF() - a.blueF()) * t),
                          static_cast<float>(a.alphaF() + (b.alphaF() - a.alphaF()) * t));
}

}  // namespace

QPalette darkPalette() {
  QPalette p;
  p.setColor(QPalette::Window, QColor(0x11, 0x1a, 0x24));
  p.setColor(QPalette::WindowText, QColor(0xe6, 0xed, 0xf3));
  p.setColor(QPalette::Base, QColor(0x1b, 0x26, 0x33));
  p.setColor(QPalette::AlternateBase, QColor(0x16, 0x21, 0x2e));
  p.setColor(QPalette::Text, QColor(0xe6, 0xed, 0xf3));
  p.setColor(QPalette::Button, QColor(0x1c, 0x28, 0x36));
  p.setColor(QPalette::ButtonText, QColor(0xe6, 0xed, 0xf3));
  p.setColor(QPalette::Highlight, QColor(0x2f, 0x81, 0xf7));
  p.setColor(QPalette::HighlightedText, QColor(0xff, 0xff, 0xff));
  p.setColor(QPalette::ToolTipBase, QColor(0x1c, 0x28, 0x36));
  p.setColor(QPalette::ToolTipText, QColor(0xe6, 0xed, 0xf3));
  p.setColor(QPalette::PlaceholderText, QColor(0x8b, 0x94, 0x9e));
  // The frames of fields, check boxes and radio buttons, visible on the dark surfaces.
  p.setColor(QPalette::Light, QColor(0x4a, 0x57, 0x68));
  p.setColor(QPalette::Midlight, QColor(0x3a, 0x47, 0x56));
  p.setColor(QPalette::Mid, QColor(0x5c, 0x6a, 0x7c));
  p.setColor(QPalette::Dark, QColor(0x6e, 0x7c, 0x8e));
  p.setColor(QPalette::Shadow, QColor(0x05, 0x08, 0x0c));
  // Disabled controls: faded text on a flatter surface, so that an inert button does not
  // look like one that acts.
  const QColor faded(0x6e, 0x76, 0x81);
  for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
    p.setColor(QPalette::Disabled, role, faded);
  p.setColor(QPalette::Disabled, QPalette::Button, QColor(0x16, 0x20, 0x2b));
  p.setColor(QPalette::Disabled, QPalette::Base, QColor(0x16, 0x20, 0x2b));
  p.setColor(QPalette::Disabled, QPalette::Light, QColor(0x2c, 0x36, 0x42));
  p.setColor(QPalette::Disabled, QPalette::HighlightedText, faded);
  return p;
}

MainApp::MainApp(QObject* parent) : QObject(parent), animation_(new QVariantAnimation(this)) {
  animation_->setDuration(kThemeAnimationMs);
  animation_->setStartValue(0.0);
  animation_->setEndValue(1.0);
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  QFont font = QApplication::font();
  font.setFamilies({QStringLiteral("Roboto"), QStringLiteral("Noto Sans CJK SC")});
  QApplication::setFont(font);
  // The title stays the root screen's own: as the application's display name Qt would
  // append it to every window's title on X11.
  // Before the palette: a new style would otherwise polish the palette it brings.
  QApplication::setStyle(new theme::DarkIndicatorStyle);
  setTheme(darkPalette());
}

bool MainApp::animating() const { return animation_->state() == QAbstractAnimation::Running; }

void MainApp::setTheme(const QPalette& palette) {
  if (!themed_) {
    themed_ = true;
    QApplication::setPalette(palette);
    return;
  }
  animation_->stop();
  animation_->disconnect(this);
  const QPalette from = QApplication::palette();
  connect(animation_, &QVariantAnimation::valueChanged, this, [from, palette](const QVariant& v) {
    const double t = v.toDouble();
    QPalette step = from;
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
      for (const auto role : kRoles)
        step.setColor(group, role, mix(from.color(group, role), palette.color(group, role), t));
    QApplication::setPalette(step);
  });
  animation_->start();
}

QWidget* MainApp::makeRoot() {
  Desktop* root = desktopShell();
  root->setWindowTitle(QString::fromUtf8(kAppTitle));
  return root;
}

}  // namespace home
