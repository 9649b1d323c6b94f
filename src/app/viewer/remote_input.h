// RemoteInput: the queue of input entries that the viewer sends to the sharing side. It
// turns the user's pointer and keyboard activity over the remote image (coordinates in
// remote image pixels, with fractions) into entries: JSON objects whose first key is
// "kind", with their keys in a fixed order. It decides how taps become single, double or
// right clicks, how a held button becomes a drag (one "drag" entry, or live "down",
// "dragMove"s and "up"), coalesces hovering and dragging, and caps what may wait.
//
// The viewer screen owns one RemoteInput: it arms it when control goes on, copies each
// frame's desktop/instant/ime flags into it, takes entries with drain() for the next frame
// request or the input lane, and disarms it. UI event loop only. The clock must outlive
// the queue; the wake callback runs after every entry queued and every hover change.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include <QPointF>
#include <nlohmann/json.hpp>

#include "app/net/ui_clock.h"
#include "app/viewer/remote_key.h"

namespace viewer {

// One input entry, e.g. {"kind":"click","x":10,"y":20,"button":"left","count":1}.
using InputEntry = nlohmann::ordered_json;

enum class KeyResult { handled, ignored };

class RemoteInput {
 public:
  static constexpr std::size_t kMaxDrain = 8;     // entries one drain hands out
  static constexpr std::size_t kQueueLimit = 32;  // new input dropped at this many waiting
  static constexpr std::size_t kPressLimit = 30;  // a press needs fewer waiting than this
  static constexpr int kClickWindowMs = 280;      // double-click window, held-back click
  static constexpr int kDragRepeatMs = 380;       // live drag re-sends its position
  static constexpr double kDragThreshold = 3;     // pixels a press moves to become a drag
  static constexpr double kDoubleClickSlop = 5;   // pixels between the two clicks

  RemoteInput(timing::UiClock& clock, std::function<void()> wake);
  RemoteInput(const RemoteInput&) = delete;
  RemoteInput& operator=(const RemoteInput&) = delete;
  ~RemoteInput();

  // Control on; disarm() turns it off.
  void arm() { armed_ = true; }
  bool armed() const { return armed_; }
  // The frame flags, copied in after every applied frame.
  void setFrameFlags(bool desktop, bool instant, bool ime);
  bool desktop() const { return desktop_; }
  bool instant() const { return instant_; }
  bool ime() const { return ime_; }
  // The Mac-keys mode chosen by the user (on at start).
  void setMacKeys(bool on) { macKeys_ = on; }
  bool macKeys() const { return macKeys_; }

  // An entry waits, or a hover position that the next drain() will send.
  bool pending() const;
  // Keys go to the remote input method: armed, desktop and ime, then the Mac-keys mode.
  bool composing() const { return armed_ && desktop_ && ime_ && macKeys_; }
  // Live pointer input: armed and desktop, then instant.
  bool fast() const { return armed_ && desktop_ && instant_; }
  // A live drag runs and repeats its position.
  bool dragRepeating() const;
  // Entries waiting in the queue (a hover position not counted).
  std::size_t waiting() const { return queue_.size(); }

  // Takes the oldest waiting entries, at most `max` (itself at most kMaxDrain), first
  // adding the latest hover position as a "move" when it fits into this batch. The
  // entries go out in this order on one frame request or one lane send.
  std::vector<InputEntry> drain(std::size_t max = kMaxDrain);
  // Control off: empties the queue and ends every gesture and timer; with `release` a
  // remote button that drained entries left held down gets its "up" queued.
  void disarm(bool release);

  // A key press, repeat or release from the image area's focus. Ignored events go on to
  // the screen's own shortcuts.
  KeyResult key(const RemoteKeyEvent& event);

  // Hover position (desktop only).
  void move(QPointF point);
  // Live mode: one pointer pressed, moved and released; a press that moves less than
  // kDragThreshold is a click.
  void press(int id, QPointF point);
  void motion(int id, QPointF point);
  void release(int id, std::optional<QPointF> point);
  // Ends a pressed pointer as if released outside the image (focus lost).
  void cancelPointer();
  void click(QPointF point, bool right = false);
  void scroll(QPointF point, double dy);
  // Whole-drag mode: the viewer sets the start at drag start (none outside the image or
  // when cancelled), then drag() with the end point queues one "drag" entry.
  void setPressAt(std::optional<QPointF> point) { pressAt_ = point; }
  std::optional<QPointF> pressAt() const { return pressAt_; }
  void drag(std::optional<QPointF> end);

  // A shortcut name ("a", "c", "v", "x", "z", "s", "f", "w", "t", "l", "space", "tab").
  void shortcut(std::string_view name);
  void switchIme();

 private:
  enum class ClickAction { clearLast, flush };

  void enqueue(InputEntry entry);
  void flushClick();
  void dragMove();
  void clickTimerFired();

  std::function<void()> wake_;
  bool instant_ = false;
  bool ime_ = false;
  bool macKeys_ = true;
  std::optional<QPointF> lastClick_;  // live mode: last click, kept for a double click
  std::optional<QPointF> dragAt_;     // latest position of the pressed pointer
  std::optional<QPointF> heldAt_;     // remote button held, as drained entries say
  std::optional<int> pointer_;        // id of the pressed pointer (live mode)
  std::unique_ptr<timing::UiTimer> dragTimer_;
  std::vector<InputEntry> queue_;  // oldest first
  std::unique_ptr<timing::UiTimer> clickTimer_;
  ClickAction clickAction_ = ClickAction::clearLast;
  std::optional<InputEntry> pendingClick_;  // click held back for a second click
  bool armed_ = false;
  bool desktop_ = false;
  std::optional<QPointF> hover_;    // latest hover position not yet sent
  std::optional<QPointF> pressAt_;  // start of the current press or drag
};

}  // namespace viewer
