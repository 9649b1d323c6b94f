// The X server's text clipboard (the CLIPBOARD selection, UTF8_STRING only) as a share
// reads and sets it. A Clipboard owns a connection of its own, an unmapped window that owns
// the selection while its text is set, and a thread that answers other clients' requests
// for that text (and notices when another client takes the selection over). The thread is
// joined and the window destroyed when the object goes away, which gives the selection up.
// read() and set() may be called from any thread.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "host/x11/display.h"

namespace host::x11 {

class Clipboard {
 public:
  // Larger texts would need the incremental transfer, which is not offered.
  static constexpr std::size_t kMaxText = 64 * 1024;

  static Result<std::unique_ptr<Clipboard>> open(const std::string& display = {});
  ~Clipboard();
  Clipboard(const Clipboard&) = delete;
  Clipboard& operator=(const Clipboard&) = delete;

  // The clipboard's text as its owner gives it (bytes as sent; the caller checks them).
  // Nothing when no client owns it, the owner offers no UTF8_STRING, the text comes
  // incrementally or the owner does not answer within `timeout`.
  std::optional<std::string> read(std::chrono::milliseconds timeout = std::chrono::seconds(1));

  // Takes the clipboard over with `text`. False when the text is larger than kMaxText or
  // the server did not make this the owner.
  bool set(std::string text);

  // Counts the times another client took the clipboard over (a copy in another program)
  // since this object was made; stays 0 when the server cannot tell (no XFixes).
  std::uint64_t copies() const { return copies_.load(); }

 private:
  Clipboard() = default;
  void serve();
  void answer(const xcb_selection_request_event_t& request);
  void received(const xcb_selection_notify_event_t& notify);

  std::unique_ptr<Display> display_;
  xcb_window_t window_ = 0;
  xcb_atom_t clipboard_ = 0, utf8_ = 0, targets_ = 0, property_ = 0;
  int wake_ = -1;         // eventfd that ends the thread
  int ownerChanged_ = 0;  // the XFixes event of a new owner, 0 without XFixes
  std::atomic<std::uint64_t> copies_{0};

  std::mutex reading_;  // one read at a time
  std::mutex mutex_;    // the members below
  std::condition_variable answered_;
  std::optional<std::string> owned_;  // our text while we own the selection
  bool waiting_ = false;              // a read waits for the owner's answer
  bool done_ = false;
  std::optional<std::string> received_;

  std::thread thread_;
};

}  // namespace host::x11
