// ClipboardExchange: the viewer's plain-text exchange with the remote clipboard, carried
// by frame requests. On demand, the footer's control either sends the local clipboard
// text (a "clipWrite" entry) or fetches the remote text (a "clipRead" entry), which is
// then held for 20 s until the user copies it with one press. Copy-follow: while the
// receive switch is on, text copied on the remote side goes straight into the local
// clipboard. Every text that crosses must pass validClipText.
//
// The viewer state owns one exchange, gives it the screen's hooks and asks it, on every
// free frame request, for the entry that waits (takeRequest). Work begun under one
// generation acts only while the generation is unchanged: forget() bumps it, so a request
// begun before control ended, the link failed or the frame stopped offering the clipboard
// is dropped silently. The clock and the clipboard must outlive the exchange. Messages are
// plain text (QString), to be shown as such. UI event loop only.
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QString>

#include "app/net/ui_clock.h"
#include "app/viewer/remote_input.h"
#include "app/viewer/system_clipboard.h"

namespace viewer {

// What decides whether the clipboard may be used, from the screen, the input queue and the
// frame on screen.
struct ClipFacts {
  bool shown = false;         // the screen is shown
  bool live = false;          // the link is live
  bool controlOn = false;     // the input queue is armed
  bool inputDesktop = false;  // the input queue's desktop flag
  // Of the frame on screen (all false without one):
  bool control = false;
  bool desktop = false;
  bool clipboard = false;
  bool copyOut = false;
};
// The on-demand exchange (footer control, side entries).
bool canClip(const ClipFacts& facts);
// Copy-follow (footer switch, the client's followCopies).
bool canReceive(const ClipFacts& facts);

// What the exchange needs of the screen.
struct ClipboardHooks {
  std::function<bool()> shown;    // the screen is still shown
  std::function<bool()> canClip;  // live, control on, desktop, frame grants control and clipboard
  std::function<void(const QString&)> notice;  // a floating message
  std::function<void()> wake;                  // a side entry waits: request at once
  std::function<void()> changed;               // state update: rebuild the controls
};

// The footer's clipboard control as the exchange wants it drawn.
struct ClipboardControl {
  bool copyButton = false;  // a copy button (text held), else the menu
  QString tooltip;
  bool enabled = true;     // the menu; disabled while busy
  bool hourglass = false;  // the menu's icon while busy
  QString writeItem;       // menu items: chosen → request(write, generation)
  QString readItem;
  int generation = 0;  // the generation the control was built under
  friend bool operator==(const ClipboardControl&, const ClipboardControl&) = default;
};

class ClipboardExchange {
 public:
  static constexpr int kHoldMs = 20'000;               // fetched text waits this long
  static constexpr std::size_t kMaxEntryBytes = 3700;  // a write's entry list as JSON

  ClipboardExchange(timing::UiClock& clock, SystemClipboard& clipboard, ClipboardHooks hooks);
  ClipboardExchange(const ClipboardExchange&) = delete;
  ClipboardExchange& operator=(const ClipboardExchange&) = delete;
  ~ClipboardExchange();

  int generation() const { return generation_; }
  bool busy() const { return busy_; }
  // An entry waits for a free frame request (the poll loop then does not pace).
  bool requestPending() const { return request_.has_value(); }
  const std::optional<QString>& receivedText() const { return received_; }
  ClipboardControl control() const;

  // The user picked write (send local text) or read (fetch remote text) from a control
  // built under `generation`. Reads the local clipboard for a write; queues the entry and
  // wakes the poll loop, or shows why not.
  void request(bool write, int generation);
  // The waiting entry, taken by a free frame request while canClip holds.
  std::optional<InputEntry> takeRequest();
  // The answer to an entry: `inputOk` and `clipText` of the frame that answered it. The
  // poll loop calls this only while the screen is shown, the generation is the one from
  // before the request and canClip holds.
  void result(const InputEntry& entry, std::optional<bool> inputOk,
              const std::optional<QString>& clipText);
  // The copy button: writes the held text into the local clipboard.
  void copyReceived();

  // Copy-follow switch (on at start).
  bool receiveCopies() const { return receiveCopies_; }
  void toggleReceiveCopies();
  // What the client's followCopies gets on each poll.
  bool followCopies(bool canReceive) const { return receiveCopies_ && canReceive; }
  // Text pushed by copy-follow: into the local clipboard when valid, else dropped.
  void acceptCopy(const QString& text);

  // Back to idle: bumps the generation, drops the waiting entry, the busy state and the
  // held text.
  void forget();

  // The messages.
  static QString invalidTextMessage();
  static QString tooLongMessage();
  static QString unreadableMessage();
  static QString failedMessage();
  static QString sentMessage();
  static QString receivedMessage();
  static QString nothingMessage();
  static QString copiedMessage();
  static QString unwritableMessage();
  static QString followWriteFailedMessage();

 private:
  bool isShown() const;      // no shown hook: always shown
  bool clipAllowed() const;  // no canClip hook: never
  void update(const std::function<void()>& change);
  void notice(const QString& text);
  void drop(const QString& message);

  SystemClipboard& clipboard_;
  ClipboardHooks hooks_;
  std::unique_ptr<timing::UiTimer> expiry_;
  std::optional<InputEntry> request_;
  std::optional<QString> received_;
  int generation_ = 0;
  bool busy_ = false;
  bool receiveCopies_ = true;
};

}  // namespace viewer
