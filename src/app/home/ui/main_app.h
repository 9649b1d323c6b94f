// MainApp: the application object. It sets the application's theme (dark, font family
// "Roboto" with Noto Sans CJK for Chinese text, English (United States) locale) and makes
// its only page, the root screen of desktopShell(), titled "Velmora · 实时窗口" (the
// screen's own title: the windows keep exactly theirs, "Velmora" for the program's main
// window). Theme changes after the first are animated over 200 ms. Needs a QApplication.
// UI thread only.
#pragma once

#include <QColor>
#include <QObject>
#include <QPalette>

class QVariantAnimation;
class QWidget;

namespace home {

inline constexpr const char* kAppTitle = "Velmora · 实时窗口";
inline constexpr int kThemeAnimationMs = 200;

// The application's dark palette.
QPalette darkPalette();

class MainApp : public QObject {
  Q_OBJECT

 public:
  explicit MainApp(QObject* parent = nullptr);

  // The root screen, made on first use, without a parent; the caller owns it.
  QWidget* makeRoot();
  // Moves the application to `palette`, animated unless it is the first theme.
  void setTheme(const QPalette& palette);
  bool animating() const;

 private:
  QVariantAnimation* animation_;
  bool themed_ = false;
};

}  // namespace home
