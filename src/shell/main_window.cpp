#include "shell/main_window.h"

#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QInputMethod>
#include <QMenu>

#include "shell/shell_state.h"

namespace shell {

MainWindow::MainWindow(Hooks hooks) : hooks_(std::move(hooks)) {
  setWindowTitle(QStringLiteral("Velmora"));
  setAttribute(Qt::WA_NativeWindow);
  QPalette black = palette();
  black.setColor(QPalette::Window, Qt::black);
  setPalette(black);
  setAutoFillBackground(true);
  setFocusPolicy(Qt::StrongFocus);
}

void MainWindow::setView(QWidget* view) {
  view_ = view;
  if (view == nullptr) return;
  view->setParent(this);
  fitView();
}

void MainWindow::fitView() {
  if (view_ != nullptr) view_->setGeometry(rect());
}

void MainWindow::showMainWindow() {
  if (isMinimized()) {
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
  }
  show();
  raise();
  activateWindow();
  if (view_ != nullptr) view_->setFocus();
}

bool MainWindow::event(QEvent* event) {
  const int type = static_cast<int>(event->type());
  if (type == kFullscreenEvent || type == kRemoteKeyboardEvent) {
    const bool on = static_cast<SwitchEvent*>(event)->on();
    if (type == kFullscreenEvent) {
      switchFullscreen(on);
    } else {
      switchRemoteKeyboard(on);
    }
    return true;
  }
  return QWidget::event(event);
}

void MainWindow::closeEvent(QCloseEvent* event) {
  if (const CloseCallback callback = ShellState::instance().closeCallback()) callback();
  if (hooks_.showTray && hooks_.showTray()) {
    hide();
  } else {
    showMinimized();
  }
  event->ignore();
}

void MainWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  fitView();
}

void MainWindow::focusInEvent(QFocusEvent* event) {
  QWidget::focusInEvent(event);
  if (view_ != nullptr) view_->setFocus();
}

// Right-clicks that the view leaves alone reach here, as near to a title-bar menu as an
// X11 program gets.
void MainWindow::contextMenuEvent(QContextMenuEvent* event) {
  QMenu menu(this);
  QAction* exit = menu.addAction(QStringLiteral("退出 Velmora"));
  if (menu.exec(event->globalPos()) == exit && hooks_.exit) hooks_.exit();
}

void MainWindow::switchFullscreen(bool on) {
  switch (fullscreen_.request(on, isMaximized())) {
    case FullscreenSwitch::Step::none:
      return;
    case FullscreenSwitch::Step::enter:
      // The window manager covers the whole monitor, panels too, and keeps the placement
      // to come back to; a geometry set here would end full screen again and lose it.
      showFullScreen();
      return;
    case FullscreenSwitch::Step::leave_normal:
      leaveFullscreen(Qt::WindowNoState);
      return;
    case FullscreenSwitch::Step::leave_maximized:
      leaveFullscreen(Qt::WindowMaximized);
      return;
  }
}

// One change of state, so the window manager goes straight back to the normal geometry
// or to maximised. A window hidden into the tray or minimised stays so: leaving full
// screen never shows it.
void MainWindow::leaveFullscreen(Qt::WindowState placement) {
  const Qt::WindowStates kept = windowState() & Qt::WindowMinimized;
  setWindowState(kept | placement);
}

void MainWindow::switchRemoteKeyboard(bool on) {
  if (view_ == nullptr) return;
  const std::optional<bool> inputMethod =
      keyboard_.request(on, view_->testAttribute(Qt::WA_InputMethodEnabled));
  if (!inputMethod) return;
  view_->setAttribute(Qt::WA_InputMethodEnabled, *inputMethod);
  QGuiApplication::inputMethod()->update(Qt::ImEnabled);
}

}  // namespace shell
