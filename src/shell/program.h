// The desktop program Velmora: its start-up steps in order, each failing step with its exit
// code (exit_codes.h); the main window with the application's view; the tray icon; the
// share stopped on lock, suspend, a session going inactive and at the end, and adjusted
// (or stopped) when the screens change; the program's end by "退出 Velmora".
//
// Calls into the host library go through the ShareStopper given in the options, which the
// caller keeps alive for as long as the process runs. UI thread only, after QApplication
// exists. At most one Program per process (it holds the process's exports' window).
#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include "shell/engine.h"
#include "shell/exit_codes.h"
#include "shell/host_calls.h"
#include "shell/main_window.h"
#include "shell/session_watch.h"
#include "shell/tray.h"

namespace shell {

struct ProgramOptions {
  ShareStopper* stopper = nullptr;  // required
  EngineProperties engine;
  QString folder;  // where relative engine paths start; empty: the executable's folder
  HostLibrary host;
  // Makes the tray icon; empty: the system tray.
  std::function<std::unique_ptr<TrayArea>(const QIcon&, TrayActions)> makeTray;
  // The bus of the login manager; none: the system bus.
  std::optional<QDBusConnection> bus;
};

class Program : public QObject {
 public:
  explicit Program(ProgramOptions options);
  ~Program() override;

  // Runs start-up steps 1 to 16; kExitOk when the window is up, else the failed step's code
  // (then nothing was shown).
  int start();
  // The program's end: the tray icon goes, sharing stops, the cursor is cleared, the view
  // and engine go, and the event loop is asked to end with 0. Runs once.
  void exit();
  // Stops the share without waiting for it.
  void stopSharing();

  MainWindow* mainWindow() const { return window_.get(); }
  TrayArea* tray() const { return tray_.get(); }
  SessionWatch* sessionWatch() const { return session_.get(); }
  bool ended() const { return ended_; }

 private:
  void watchScreen(QScreen* screen);
  void displayChanged();

  ProgramOptions options_;
  std::unique_ptr<MainWindow> window_;
  std::unique_ptr<SessionWatch> session_;
  std::unique_ptr<ViewController> controller_;
  std::unique_ptr<TrayArea> tray_;
  bool started_ = false;
  bool ended_ = false;
};

}  // namespace shell
