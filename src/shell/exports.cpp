// The five C functions that the program exports to the application in its own process,
// found with dlsym on the running executable.
#include <QCoreApplication>
#include <QThread>

#include <cstdint>

#include "shell/shell_state.h"

#define VELMORA_EXPORT extern "C" __attribute__((visibility("default"), used))

// The cursor pixel buffer: 96 × 96 × 4 bytes at one address for the life of the process.
VELMORA_EXPORT std::uint8_t* orvix_cursor_buffer() {
  return shell::ShellState::instance().cursorBuffer();
}

// Shows the buffer's first width × height × 4 bytes as the cursor over the view, or clears
// it for a size of 0 × 0; other sizes, a hot spot outside, and calls from another thread
// than the UI thread do nothing.
VELMORA_EXPORT void orvix_cursor_apply(std::int32_t width, std::int32_t height, std::int32_t hotX,
                                       std::int32_t hotY) {
  const QCoreApplication* app = QCoreApplication::instance();
  if (app == nullptr || QThread::currentThread() != app->thread()) return;
  shell::ShellState& state = shell::ShellState::instance();
  state.cursor().apply(state.cursorBuffer(), width, height, hotX, hotY);
}

// Full screen on (non-zero) or off, handled later on the UI thread in posting order.
// Returns non-zero when posted.
VELMORA_EXPORT std::int32_t orvix_fullscreen(std::int32_t on) {
  return shell::ShellState::instance().post(shell::kFullscreenEvent, on != 0) ? 1 : 0;
}

// The remote-keyboard mode on or off, posted like orvix_fullscreen.
VELMORA_EXPORT std::int32_t orvix_remote_keyboard(std::int32_t on) {
  return shell::ShellState::instance().post(shell::kRemoteKeyboardEvent, on != 0) ? 1 : 0;
}

// The function called when the user closes the main window (before it hides); null
// removes it.
VELMORA_EXPORT void orvix_on_close(void (*callback)()) {
  shell::ShellState::instance().setCloseCallback(callback);
}
