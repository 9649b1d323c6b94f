// What the program's exports reach in this process: the main window that the two switches
// post to, the application's view and its remote cursor, the close callback and the cursor
// pixel buffer. One instance for the process (instance()); the program sets the window and
// view at start-up and clears them at its end. Apart from the buffer's address and the
// posting of switches, everything here is used on the UI thread only.
#pragma once

#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <array>
#include <atomic>
#include <cstdint>

#include "shell/cursor_scaler.h"
#include "shell/cursor_view.h"

namespace shell {

// The private events of the main window, of these type numbers, posted in order.
inline constexpr int kFullscreenEvent = 0x8011;
inline constexpr int kRemoteKeyboardEvent = 0x8012;

// A switch on or off, as posted by orvix_fullscreen and orvix_remote_keyboard.
class SwitchEvent : public QEvent {
 public:
  SwitchEvent(int type, bool on) : QEvent(static_cast<QEvent::Type>(type)), on_(on) {}
  bool on() const { return on_; }

 private:
  bool on_;
};

using CloseCallback = void (*)();

class ShellState {
 public:
  static ShellState& instance();

  // The main window, or null; posted switches that arrive while there is none are dropped.
  void setMainWindow(QWidget* window);
  QWidget* mainWindow() const { return mainWindow_; }
  // Posts a switch from any thread; false when there is no main window.
  bool post(int type, bool on);

  CursorView& cursor() { return cursor_; }
  std::uint8_t* cursorBuffer() { return cursorBuffer_.data(); }

  void setCloseCallback(CloseCallback callback) { closeCallback_.store(callback); }
  CloseCallback closeCallback() const { return closeCallback_.load(); }

 private:
  ShellState();
  // Takes the posted switches on the UI thread and hands them to the main window then; it
  // is made on the UI thread with the first main window and lives as long as the process,
  // so a switch posted while the window goes is safe.
  class Relay : public QObject {
   public:
    explicit Relay(ShellState& state) : state_(state) {}
    bool event(QEvent* event) override;

   private:
    ShellState& state_;
  };

  QPointer<QWidget> mainWindow_;
  std::atomic<bool> hasWindow_{false};
  std::atomic<Relay*> relay_{nullptr};
  CursorView cursor_;
  std::atomic<CloseCallback> closeCallback_{nullptr};
  alignas(16) std::array<std::uint8_t, kCursorBufferBytes> cursorBuffer_{};
};

}  // namespace shell
