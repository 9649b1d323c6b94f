// The program's main window "Velmora": holds the application's view over its whole client
// area, hides into the tray on close (or minimises when there is no tray) after calling the
// application's close callback, offers "退出 Velmora" in its context menu, and handles the
// two private switch events (full screen, remote keyboard). It does not own the tray or
// the program's exit; the program wires them through Hooks. UI thread only.
#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

#include "shell/window_modes.h"

namespace shell {

class MainWindow : public QWidget {
 public:
  struct Hooks {
    std::function<bool()> showTray;  // shows the tray icon; true when it is there
    std::function<void()> exit;      // "退出 Velmora"
  };

  explicit MainWindow(Hooks hooks);

  // The application's view, a child sized to the client area; null when it went.
  void setView(QWidget* view);
  QWidget* view() const { return view_; }

  // Shows the window (restored when minimised), raises it and gives the view the focus.
  void showMainWindow();

  bool fullscreenOn() const { return fullscreen_.on(); }
  bool remoteKeyboardOn() const { return keyboard_.on(); }

 protected:
  bool event(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  void switchFullscreen(bool on);
  void leaveFullscreen(Qt::WindowState placement);
  void switchRemoteKeyboard(bool on);
  void fitView();

  Hooks hooks_;
  QPointer<QWidget> view_;
  FullscreenSwitch fullscreen_;
  RemoteKeyboardSwitch keyboard_;
};

}  // namespace shell
