#include "shell/program.h"

#include <QApplication>
#include <QScreen>
#include <QWindow>

#include "shell/program_icon.h"
#include "shell/shell_state.h"

namespace shell {

namespace {

constexpr int kWindowWidth = 1100;  // device pixels
constexpr int kWindowHeight = 760;

}  // namespace

Program::Program(ProgramOptions options) : options_(std::move(options)) {}

Program::~Program() {
  if (started_ && !ended_) exit();
  if (window_ != nullptr && ShellState::instance().mainWindow() == window_.get()) {
    ShellState::instance().setMainWindow(nullptr);
  }
}

int Program::start() {
  // Qt scales for each monitor's DPI by itself. The application name is set first because
  // X11 takes the window's WM_CLASS (instance and class) from it, and the window manager and
  // desktop files match the program's windows by that class.
  QCoreApplication::setApplicationName(QStringLiteral("VelmoraVantle"));
  const QString folder =
      options_.folder.isEmpty() ? QCoreApplication::applicationDirPath() : options_.folder;

  // The main window, 1100 × 760 device pixels (divided by the primary screen's ratio, as Qt
  // sizes in logical pixels); the exports post their switches to it from now on.
  window_ = std::make_unique<MainWindow>(MainWindow::Hooks{
      .showTray = [this] { return tray_ != nullptr && tray_->show(); },
      .exit = [this] { exit(); },
  });
  const QScreen* primary = QGuiApplication::primaryScreen();
  const qreal ratio = primary != nullptr ? primary->devicePixelRatio() : 1.0;
  window_->resize(qRound(kWindowWidth / ratio), qRound(kWindowHeight / ratio));
  ShellState::instance().setMainWindow(window_.get());

  // Session and power events (lock, log out, sleep) stop a running share.
  session_ = std::make_unique<SessionWatch>(options_.bus.value_or(QDBusConnection::systemBus()),
                                            [this] { stopSharing(); });
  session_->start();

  // The engine (the application library data/app.so), its view controller at the window's client
  // size, and the view the controller made; each failure ends start-up with its own exit code.
  const QSize client = window_->size();
  std::unique_ptr<Engine> engine = Engine::create(options_.engine, folder);
  if (engine == nullptr) return kExitEngine;
  const QIcon icon = programIcon(engine->assetsFolder());
  controller_ = ViewController::create(std::move(engine), client);
  if (controller_ == nullptr) return kExitController;
  QWidget* view = controller_->view();
  if (view == nullptr) return kExitView;

  // The view as a child over the client area; the remote cursor is drawn over the view and
  // forgets it when it goes.
  window_->setView(view);
  ShellState::instance().cursor().setView(view);
  connect(view, &QObject::destroyed, this,
          [] { ShellState::instance().cursor().setView(nullptr); });
  window_->setWindowIcon(icon);

  // The tray icon, with the program icon and the tray's open, stop-sharing and exit actions.
  TrayActions actions{
      .open = [this] { window_->showMainWindow(); },
      .stopSharing = [this] { stopSharing(); },
      .exit = [this] { exit(); },
  };
  tray_ = options_.makeTray ? options_.makeTray(icon, std::move(actions))
                            : std::make_unique<SystemTray>(icon, options_.host, std::move(actions));
  tray_->show();
  // "退出 Velmora" is the main window's context menu entry (MainWindow), not added here.

  // Screens added, removed or changed.
  connect(qApp, &QGuiApplication::screenAdded, this, [this](QScreen* screen) {
    watchScreen(screen);
    displayChanged();
  });
  connect(qApp, &QGuiApplication::screenRemoved, this, [this] { displayChanged(); });
  for (QScreen* screen : QGuiApplication::screens()) watchScreen(screen);

  // Shown with the view focused and drawn once, so the first picture does not wait for an
  // event; a move to another screen rebuilds the cursor for that screen's DPI.
  window_->show();
  view->show();
  view->setFocus();
  if (QWindow* handle = window_->windowHandle()) {
    connect(handle, &QWindow::screenChanged, this,
            [] { ShellState::instance().cursor().rebuild(); });
  }
  controller_->redraw();
  started_ = true;
  return kExitOk;
}

void Program::watchScreen(QScreen* screen) {
  connect(screen, &QScreen::geometryChanged, this, [this] { displayChanged(); });
}

void Program::displayChanged() {
  options_.stopper->displayChanged();
  ShellState::instance().cursor().rebuild();
}

void Program::stopSharing() { options_.stopper->stop(); }

void Program::exit() {
  if (ended_) return;
  ended_ = true;
  if (tray_ != nullptr) tray_->remove();
  session_.reset();
  stopSharing();
  ShellState& state = ShellState::instance();
  state.cursor().clear();
  state.cursor().setView(nullptr);
  state.setCloseCallback(nullptr);
  QWidget* view = window_ != nullptr ? window_->view() : nullptr;
  if (window_ != nullptr) window_->setView(nullptr);
  delete view;
  controller_.reset();
  if (window_ != nullptr) window_->hide();
  QCoreApplication::exit(0);
}

}  // namespace shell
