// The share this PC runs: at most one at a time, of one monitor or one window, served to
// viewers on 127.0.0.1 with a fresh token (an "orvix://127.0.0.1:port#token" invitation).
// Starting another share ends the one before; stop() ends it, and every invitation of it
// stops working at once. Thread-safe (the host library's entries call it from any thread).
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "host/frame_source.h"
#include "host/viewer_server.h"
#include "host/x11/stop_key.h"
#include "result/result.h"

namespace host {

enum class ShareError : std::uint8_t {
  no_display,         // the X server cannot be reached
  window_not_listed,  // no such window
  monitor_not_found,  // no such monitor
  unsupported_mode,   // a kind of share this build does not offer
  listen_failed,      // no port to listen on
  no_random,          // the system's random source failed
  shortcut_busy,      // another program holds the emergency-stop key
  not_sharing,        // no share runs
};

std::string_view code(ShareError e);

class LocalShare {
 public:
  // The process's one share state.
  static LocalShare& instance();

  // Starts a share and returns its invitation.
  result::Result<std::string, ShareError> startMonitor(std::uint64_t key);
  result::Result<std::string, ShareError> startWindow(std::uint32_t xid);
  result::Result<std::string, ShareError> startAllWindows();
  // Starts a share of `source` (tests, and the ones above). With `stopKey`, the share ends
  // when Ctrl+Alt+F10 is pressed; a start fails with shortcut_busy when the key is taken.
  result::Result<std::string, ShareError> start(std::unique_ptr<FrameSource> source,
                                                bool stopKey = true);

  bool active() const;
  // Lets the running share's viewers read and set the text clipboard, until it ends.
  result::Result<void, ShareError> allowClipboard();
  bool clipboardAllowed() const;
  void stop();
  // The displays changed: a share whose monitor or window is gone ends.
  void displayChanged();

 private:
  LocalShare() = default;
  mutable std::mutex mutex_;
  // Destroyed in this order: the server first, so no viewer is served from a gone source.
  std::unique_ptr<x11::StopKey> stopKey_;
  std::unique_ptr<FrameSource> source_;
  std::unique_ptr<ViewerServer> server_;
  bool clipboard_ = false;
};

}  // namespace host
