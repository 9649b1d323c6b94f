// OrvixViewer: the viewer screen as a widget. It only renders its OrvixViewerState and
// forwards events to it: a column of the top bar, the image area (picture, status overlay,
// notice) and the footer; in full screen only the image area. It owns the state (ended
// when the widget goes) and handles the screen's shortcuts (F1-F3 zoom, F11 full screen
// when the desktop program offers it) for keys the input queue left unhandled.
//
// Full screen follows the desktop calls' full-screen flag, the one the root screen follows
// too; whoever owns that flag calls followFullscreen() after it changes. The image area
// takes the keyboard focus whenever the screen is shown, its window becomes active or full
// screen changes, so the shortcuts and the keys for the remote side work without a click.
// The remote-keyboard mode goes to the desktop program on every rebuild; the application
// state goes to the state's lifecycle input.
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
  // The screen is laid out for full screen (only the image area).
  bool fullscreen() const { return fullscreen_; }
  // Takes the desktop calls' full-screen flag: on a change, the layout follows and the
  // image area takes the keyboard focus.
  void followFullscreen();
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
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void rebuild();
  void takeFocus();

  std::unique_ptr<detail::OrvixViewerState> state_;
  DesktopCalls& desktop_;
  ViewerTopBar* bar_ = nullptr;
  ImageArea* image_ = nullptr;
  ViewerFooter* footer_ = nullptr;
  QPointer<QWidget> watchedWindow_;  // the window whose activation gives the focus back
  bool fullscreen_ = false;
};

}  // namespace viewer
