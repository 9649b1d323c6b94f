// OrvixViewer: the viewer screen as a widget. It only renders its OrvixViewerState and
// forwards events to it: a column of the top bar, the image area (picture, status overlay,
// notice) and the footer; in full screen only the image area. It owns the state (ended
// when the widget goes) and handles the screen's shortcuts (F1-F3 zoom, F11 full screen
// when the desktop program offers it) for keys the input queue left unhandled.
//
// Full screen follows the real window state, not a flag of our own: a window manager can
// leave full screen by itself. The remote-keyboard mode goes to the desktop program on
// every rebuild; the application state goes to the state's lifecycle input.
//
// `desktop` must be the calls the state was made with and outlive the widget. The caller
// starts the state. UI thread only.
#pragma once

#include <memory>

#include <QPointer>
#include <QWidget>

#include "app/viewer/desktop_calls.h"

namespace viewer {

namespace detail {
class OrvixViewerState;
}

class ImageArea;
class ViewerFooter;
class ViewerTopBar;

class OrvixViewer : public QWidget {
  Q_OBJECT

 public:
  OrvixViewer(std::unique_ptr<detail::OrvixViewerState> state,
              DesktopCalls& desktop = noDesktopCalls(), QWidget* parent = nullptr);
  ~OrvixViewer() override;

  detail::OrvixViewerState& state() { return *state_; }
  // The window this screen is in is in full screen.
  bool fullscreen() const { return fullscreen_; }
  QWidget* imageArea() const;
  QWidget* topBar() const;
  QWidget* footer() const;
  // The application's logo for the top bar (shown when the bar is not compact); the
  // screen takes it over. Without one the bar starts with the product name.
  void setLogo(QWidget* logo);

 signals:
  // The footer's info button: the About screen.
  void aboutRequested();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void changeEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void rebuild();
  void followWindowState();

  std::unique_ptr<detail::OrvixViewerState> state_;
  DesktopCalls& desktop_;
  ViewerTopBar* bar_ = nullptr;
  ImageArea* image_ = nullptr;
  ViewerFooter* footer_ = nullptr;
  QPointer<QWidget> watchedWindow_;  // the window whose state changes we follow
  bool fullscreen_ = false;
};

}  // namespace viewer
