// The program's icon in the system tray: tooltip "Velmora · 双击打开，右键退出", a
// double-click opens the main window, and its menu offers "打开 Velmora", "停止共享" (only
// while the host library reports a share) and "退出 Velmora". TrayArea is what the program
// needs of it, so tests can stand in for a desktop with or without a tray. UI thread only.
#pragma once

#include <QIcon>
#include <QMenu>
#include <QObject>
#include <QSystemTrayIcon>

#include <functional>
#include <memory>

#include "shell/host_calls.h"

namespace shell {

class TrayArea {
 public:
  virtual ~TrayArea() = default;
  // Shows the icon (again); true when it is in the tray afterwards.
  virtual bool show() = 0;
  // Takes the icon out of the tray.
  virtual void remove() = 0;
};

struct TrayActions {
  std::function<void()> open;
  std::function<void()> stopSharing;
  std::function<void()> exit;
};

class SystemTray : public QObject, public TrayArea {
 public:
  SystemTray(const QIcon& icon, HostLibrary host, TrayActions actions);

  bool show() override;
  void remove() override;

  // The menu as it stands; rebuilt each time it is about to show.
  QMenu& menu() { return menu_; }
  void rebuildMenu();

 private:
  HostLibrary host_;
  TrayActions actions_;
  QMenu menu_;
  QSystemTrayIcon icon_;
};

}  // namespace shell
