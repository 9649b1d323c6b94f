// The share this PC runs: at most one at a time, of one monitor or one window, served to
// viewers on 127.0.0.1 with a fresh token (an "orvix://127.0.0.1:port#token" invitation).
// direct() adds a LAN listener on one of this PC's addresses: TLS with the user's kept
// certificate (an "orvix+tls://a.b.c.d:port#pin.token" invitation), at most 4 viewers, and
// the viewers' input replayed on the X server when the share grants control. It listens on
// the settings' port, or, with "autoPort", on a free one when that is taken (which the
// settings then keep). Browsers open the same listener's "https://a.b.c.d:port/#web=token"
// link: the page from the web/ folder beside the host library, and frames (view only). Peers
// without the invitation log in there with the share's one-time password or the fixed password
// (login_gate.h); access() issues the one-time password and tells how the share is reached.
// Starting another share ends the one before; stop() ends it, and every invitation of it
// stops working at once. Thread-safe (the host library's entries call it from any thread).
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "host/frame_source.h"
#include "host/input_replay.h"
#include "host/lan_access.h"
#include "host/login_gate.h"
#include "host/pulse_sound.h"
#include "host/share_clipboard.h"
#include "host/share_error.h"
#include "host/share_sound.h"
#include "host/viewer_server.h"
#include "host/x11/stop_key.h"
#include "result/result.h"

namespace host {

// This PC's X server as an input sink: the connection, its XTEST and the sink over them.
class InputReplayer;
// An AI share of one window (host/ai_share.h).
class AiShare;

class LocalShare {
 public:
  // The process's one share state.
  static LocalShare& instance();

  // Starts a share and returns its invitation.
  // With `control`, viewers of the LAN listener may send input.
  result::Result<std::string, ShareError> startMonitor(std::uint64_t key, bool control);
  result::Result<std::string, ShareError> startWindow(std::uint32_t xid, bool control);
  result::Result<std::string, ShareError> startAllWindows(bool control);
  // Starts a share of `source` (tests, and the ones above). With `stopKey`, the share ends
  // when Ctrl+Alt+F10 is pressed; a start fails with shortcut_busy when the key is taken.
  // `sink` replaces the X server's input for tests; it must outlive the share.
  result::Result<std::string, ShareError> start(std::unique_ptr<FrameSource> source,
                                                bool stopKey = true, bool control = false,
                                                InputSink* sink = nullptr);
  // Runs the AI share `share` in place of any other share; returns its invitation. With
  // `stopKey`, as start().
  result::Result<std::string, ShareError> startAi(std::unique_ptr<AiShare> share,
                                                  bool stopKey = true);
  // The LAN listener on `ipv4` (first octet most significant), replacing one before, on a
  // free port; returns its invitation.
  result::Result<std::string, ShareError> direct(std::uint32_t ipv4);
  // host_access: `arg` is kAccessQuery, 0 (a new one-time password) or a device ID (a new
  // one-time password; this build registers at no relay, so relayStatus() stays 0).
  // not_sharing without a LAN listener, host_error for any other argument.
  result::Result<AccessState, ShareError> access(std::uint32_t arg);
  // The ID relay's state: always 0, LAN only (see access()).
  int relayStatus() const { return 0; }

  // A share runs (an AI share only until its invitation expires).
  bool active() const;
  // Lets the running share's viewers read and set the text clipboard, until it ends.
  result::Result<void, ShareError> allowClipboard();
  bool clipboardAllowed() const;
  // Lets the running share's viewers hear this PC's sound, until it ends; audio_unavailable
  // when no sound server runs.
  result::Result<void, ShareError> allowSound();
  void stop();
  // The displays changed: a share whose monitor or window is gone ends.
  void displayChanged();

 private:
  LocalShare() = default;
  mutable std::mutex mutex_;
  // Destroyed in this order: the servers first, so no viewer is served from a gone source.
  std::unique_ptr<x11::StopKey> stopKey_;
  std::unique_ptr<FrameSource> source_;
  std::unique_ptr<InputReplayer> input_;                // the X server's input, made by direct()
  InputSink* sink_ = nullptr;                           // a test's sink, or input_'s
  std::unique_ptr<X11ShareClipboard> clipboardAccess_;  // the X clipboard, made by direct()
  ShareSound sound_;                                    // what the LAN viewers hear
  std::unique_ptr<PulseCapture> soundCapture_;          // fills sound_, made by allowSound()
  bool control_ = false;
  std::string token_;
  std::unique_ptr<ViewerServer> server_;
  bool clipboard_ = false;
  std::shared_ptr<LoginGate> login_;  // the LAN share's logins, made by direct()
  std::uint32_t directIpv4_ = 0;
  std::unique_ptr<ViewerServer> direct_;
  std::unique_ptr<AiShare> ai_;
};

}  // namespace host
