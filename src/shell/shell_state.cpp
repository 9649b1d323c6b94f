/*
 * Carries switches from any posting thread to the main window on the UI thread, through a relay
 * that outlives the window.
 */
#include "shell/shell_state.h"

#include <QCoreApplication>

namespace shell {

ShellState& ShellState::instance() {
  static ShellState* state = new ShellState;  // lives as long as the process
  return *state;
}

ShellState::ShellState() = default;

void ShellState::setMainWindow(QWidget* window) {
  mainWindow_ = window;
  // Made before hasWindow_ turns true and never deleted, so post() cannot reach a dead receiver.
  if (window != nullptr && relay_.load() == nullptr) relay_.store(new Relay(*this));
  hasWindow_.store(window != nullptr);
}

bool ShellState::post(int type, bool on) {
  Relay* relay = relay_.load();
  if (!hasWindow_.load() || relay == nullptr) return false;
  QCoreApplication::postEvent(relay, new SwitchEvent(type, on));
  return true;
}

bool ShellState::Relay::event(QEvent* event) {
  const int type = static_cast<int>(event->type());
  if (type != kFullscreenEvent && type != kRemoteKeyboardEvent) return QObject::event(event);
  if (QWidget* window = state_.mainWindow_) {
    // Qt deletes the posted event itself after this handler, so the window gets a separate one.
    SwitchEvent forwarded(type, static_cast<SwitchEvent*>(event)->on());
    QCoreApplication::sendEvent(window, &forwarded);
  }
  return true;
}

}  // namespace shell
