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
  // 1. Per-monitor DPI: Qt's own scaling. 2. The COM apartment: nothing to do here.
  // 3. The window class: WM_CLASS comes from the application name (instance and class).
  QCoreApplication::setApplicationName(QStringLiteral("VelmoraVantle"));
  const QString folder =
      options_.folder.isEmpty() ? QCoreApplication::applicationDirPath() : options_.folder;

  // 4. The main window, 1100 × 760 device pixels.
  window_ = std::make_unique<MainWindow>(MainWindow::Hooks{
      .showTray = [this] { return tray_ != nullptr && tray_->show(); },
      .exit = [this] { exit(); },
  });
  const QScreen* primary = QGuiApplication::primaryScreen();
  const qreal ratio = primary != nullptr ? primary->devicePixelRatio() : 1.0;
  window_->resize(qRound(kWindowWidth / ratio), qRound(kWindowHeight / ratio));
  ShellState::instance().setMainWindow(window_.get());

  // 5. Session and power events.
  session_ = std::make_unique<SessionWatch>(options_.bus.value_or(QDBusConnection::systemBus()),
                                            [this] { stopSharing(); });
  session_->start();

  // 6. - 9. The engine, its view controller of the client size, and the view.
  const QSize client = window_->size();
  std::unique_ptr<Engine> engine = Engine::create(options_.engine, folder);
  if (engine == nullptr) return kExitEngine;
  const QIcon icon = programIcon(engine->assetsFolder());
  controller_ = ViewController::create(std::move(engine), client);
  if (controller_ == nullptr) return kExitController;
  QWidget* view = controller_->view();
  if (view == nullptr) return kExitView;

  // 10. - 12. The view as a child over the client area, with the remote cursor over it.
  window_->setView(view);
  ShellState::instance().cursor().setView(view);
  connect(view, &QObject::destroyed, this,
          [] { ShellState::instance().cursor().setView(nullptr); });
  window_->setWindowIcon(icon);

  // 13. - 14. The tray icon.
  TrayActions actions{
      .open = [this] { window_->showMainWindow(); },
      .stopSharing = [this] { stopSharing(); },
      .exit = [this] { exit(); },
  };
  tray_ = options_.makeTray ? options_.makeTray(icon, std::move(actions))
                            : std::make_unique<SystemTray>(icon, options_.host, std::move(actions));
  tray_->show();
  // 15. "退出 Velmora" is in the main window's context menu.

  // Screens added, removed or changed.
  connect(qApp, &QGuiApplication::screenAdded, this, [this](QScreen* screen) {
    watchScreen(screen);
    displayChanged();
  });
  connect(qApp, &QGuiApplication::screenRemoved, this, [this] { displayChanged(); });
  for (QScreen* screen : QGuiApplication::screens()) watchScreen(screen);

  // 16. Shown, the view with the focus, drawn once.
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
