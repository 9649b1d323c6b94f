/*
 * Connects the tray icon and its menu to the actions given by the program; an action left empty is
 * skipped. The menu is filled once at construction and again before each showing, which is how the
 * share entry follows the host library's state.
 */
#include "shell/tray.h"

namespace shell {

SystemTray::SystemTray(const QIcon& icon, HostLibrary host, TrayActions actions)
    : host_(std::move(host)), actions_(std::move(actions)) {
  icon_.setIcon(icon);
  icon_.setToolTip(QStringLiteral("Velmora · 双击打开，右键退出"));
  rebuildMenu();
  icon_.setContextMenu(&menu_);
  connect(&menu_, &QMenu::aboutToShow, this, &SystemTray::rebuildMenu);
  connect(&icon_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason r) {
    if (r == QSystemTrayIcon::DoubleClick && actions_.open) actions_.open();
  });
}

bool SystemTray::show() {
  if (!QSystemTrayIcon::isSystemTrayAvailable()) return false;
  icon_.show();
  return icon_.isVisible();
}

void SystemTray::remove() { icon_.hide(); }

void SystemTray::rebuildMenu() {
  // clear() deletes the actions the menu owns, and their connections go with them, so repeated
  // rebuilding does not pile up handlers.
  menu_.clear();
  QAction* open = menu_.addAction(QStringLiteral("打开 Velmora"));
  connect(open, &QAction::triggered, this, [this] {
    if (actions_.open) actions_.open();
  });
  menu_.setDefaultAction(open);
  if (host_.active()) {
    connect(menu_.addAction(QStringLiteral("停止共享")), &QAction::triggered, this, [this] {
      if (actions_.stopSharing) actions_.stopSharing();
    });
  }
  menu_.addSeparator();
  connect(menu_.addAction(QStringLiteral("退出 Velmora")), &QAction::triggered, this, [this] {
    if (actions_.exit) actions_.exit();
  });
}

}  // namespace shell
