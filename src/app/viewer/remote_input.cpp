/*
 * Turns local pointer and keyboard events into a queue of JSON entries that drain() hands out in
 * order. Clicks may be held back to see whether a second one follows, and hover positions wait in
 * a single slot, so actions call flushClick() first to put a held click ahead of themselves and
 * drop the outdated hover. A press sends nothing until it moves far enough to be a drag or is
 * released as a click. While a pointer is down, clicks, scrolling and keys are refused. Nothing is
 * accepted unless the object is armed, and disarm() empties all of this state.
 */
#include "app/viewer/remote_input.h"

#include <QList>
#include <QString>
#include <QtGlobal>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>

namespace viewer {
namespace {

// Counted in UTF-8 bytes, both for the text of one key event and for a queued entry that later
// keys are joined to.
constexpr std::size_t kMaxTextBytes = 32;
constexpr int kMaxScroll = 600;

constexpr std::array<std::string_view, 12> kShortcutNames = {"a", "c", "v", "x", "z",     "s",
                                                             "f", "w", "t", "l", "space", "tab"};

bool isShortcutName(std::string_view name) {
  return std::find(kShortcutNames.begin(), kShortcutNames.end(), name) != kShortcutNames.end();
}

// Whole remote pixels: the floor, kept finite and inside 32 bits.
std::int64_t whole(double v) {
  if (!std::isfinite(v)) return 0;
  // Floor, not truncation, so -0.5 becomes -1 and not 0. The clamp comes before the cast because
  // converting a double that the integer type cannot hold is undefined.
  return static_cast<std::int64_t>(std::floor(std::clamp(v, -2147483648.0, 2147483647.0)));
}

InputEntry at(const char* kind, QPointF p) {
  InputEntry e;
  e["kind"] = kind;
  e["x"] = whole(p.x());
  e["y"] = whole(p.y());
  return e;
}

double distance(QPointF a, QPointF b) { return std::hypot(a.x() - b.x(), a.y() - b.y()); }

bool isKind(const InputEntry& e, std::string_view kind) {
  const auto it = e.find("kind");
  return it != e.end() && it->is_string() && it->get_ref<const std::string&>() == kind;
}

// Key names by logical key.
std::optional<std::string_view> keyName(int key) {
  switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return "enter";
    case Qt::Key_Backspace:
      return "backspace";
    case Qt::Key_Delete:
      return "delete";
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
      return "tab";  // Qt reports Shift+Tab as Backtab
    case Qt::Key_Left:
      return "left";
    case Qt::Key_Right:
      return "right";
    case Qt::Key_Up:
      return "up";
    case Qt::Key_Down:
      return "down";
    case Qt::Key_Escape:
      return "escape";
    default:
      return std::nullopt;
  }
}

// Usage IDs of the HID keyboard page sent as physical keys in Mac-keys mode.
bool isPhysicalKey(std::uint32_t usage) {
  // The upper 16 bits hold the usage page and the lower 16 the key's ID: kUsageC has ID 6, which
  // falls in the first range.
  if ((usage >> 16) != kHidKeyboardPage) return false;
  const std::uint32_t id = usage & 0xFFFF;
  return (id >= 4 && id <= 49) || (id >= 51 && id <= 56) || id == 75 || id == 78 ||
         (id >= 84 && id <= 99);
}

constexpr std::uint32_t kUsageC = (kHidKeyboardPage << 16) | 0x06;

// The logical key's label: its character for a printable key, "Tab" for Tab, else none.
QString keyLabel(int key) {
  if (key == Qt::Key_Tab || key == Qt::Key_Backtab) return QStringLiteral("Tab");
  // Qt numbers its non-character keys from 0x01000000, and surrogates are not characters by
  // themselves; both get an empty label.
  if (key >= 0x20 && key < 0x01000000 && !(key >= 0xD800 && key <= 0xDFFF)) {
    const char32_t c = static_cast<char32_t>(key);
    return QString::fromUcs4(&c, 1);
  }
  return {};
}

bool isControlCharacter(char32_t c) {
  return c <= 0x1F || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029;
}

}  // namespace

RemoteInput::RemoteInput(timing::UiClock& clock, std::function<void()> wake)
    : wake_(std::move(wake)),
      dragTimer_(clock.timer(true, [this] { dragMove(); })),
      clickTimer_(clock.timer(false, [this] { clickTimerFired(); })) {}

RemoteInput::~RemoteInput() = default;

void RemoteInput::setFrameFlags(bool desktop, bool instant, bool ime) {
  desktop_ = desktop;
  instant_ = instant;
  ime_ = ime;
}

bool RemoteInput::pending() const {
  // The hover slot counts only when drain() would send it, so a poller never spins on it.
  return !queue_.empty() || (hover_ && armed_ && desktop_ && !pressAt_ && !pendingClick_);
}

bool RemoteInput::dragRepeating() const { return dragTimer_->active(); }

void RemoteInput::enqueue(InputEntry entry) {
  queue_.push_back(std::move(entry));
  // Called after the push, so a receiver that drains at once finds the entry.
  if (wake_) wake_();
}

void RemoteInput::flushClick() {
  hover_.reset();
  clickTimer_->stop();
  lastClick_.reset();
  if (pendingClick_) {
    // Taken out of the slot before it is queued, so wake_ already sees a state with no held click.
    InputEntry click = std::move(*pendingClick_);
    pendingClick_.reset();
    enqueue(std::move(click));
  }
}

void RemoteInput::clickTimerFired() {
  // One timer serves both click modes. In the holding mode its end means that no second click came
  // and the held one goes out; in instant mode the click was already sent and only the
  // double-click window closes.
  if (clickAction_ == ClickAction::flush)
    flushClick();
  else
    lastClick_.reset();
}

std::vector<InputEntry> RemoteInput::drain(std::size_t max) {
  max = std::min(max, kMaxDrain);
  // The hover joins only behind everything queued and only if there is room for it in this batch;
  // otherwise it stays in its slot, where a newer position may still replace it.
  if (armed_ && desktop_ && hover_ && !pressAt_ && !pendingClick_ && queue_.size() < max) {
    queue_.push_back(at("move", *hover_));
    hover_.reset();
  }
  const std::size_t n = std::min(max, queue_.size());
  std::vector<InputEntry> out(
      std::make_move_iterator(queue_.begin()),
      std::make_move_iterator(queue_.begin() + static_cast<std::ptrdiff_t>(n)));
  queue_.erase(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(n));
  // heldAt_ follows what has left the queue, not what was put in: it is set while the receiver has
  // been given a "down" without its "up". disarm() relies on this to know whether a release is
  // owed.
  for (const InputEntry& e : out) {
    if (isKind(e, "down") || isKind(e, "dragMove"))
      heldAt_ = QPointF(e.at("x").get<double>(), e.at("y").get<double>());
    else if (isKind(e, "up"))
      heldAt_.reset();
  }
  return out;
}

void RemoteInput::disarm(bool release) {
  dragTimer_->stop();
  pointer_.reset();
  dragAt_.reset();
  lastClick_.reset();
  hover_.reset();
  pressAt_.reset();
  armed_ = false;
  queue_.clear();
  // The queue is cleared first, so this "up" is its only entry. If "down" and a move to (10, 20)
  // were drained, the release goes to (10, 20); if the "down" was still queued, it has just been
  // dropped and no release is needed. heldAt_ stays set until the "up" is drained, so a second
  // disarm(true) before that queues it again.
  if (release && heldAt_) {
    const QPointF held = *heldAt_;
    enqueue(at("up", held));
  } else {
    heldAt_.reset();
  }
  clickTimer_->stop();
  pendingClick_.reset();
}

void RemoteInput::move(QPointF point) {
  // With a click held back, a move would otherwise reach the receiver before the click that
  // preceded it.
  if (!armed_ || !desktop_ || pendingClick_ || pointer_) return;
  hover_ = point;
  if (wake_) wake_();
}

void RemoteInput::press(int id, QPointF point) {
  if (!armed_ || !desktop_ || !instant_) return;
  // A second pointer is ignored until the first is released.
  if (pointer_ || queue_.size() >= kPressLimit) return;
  hover_.reset();
  pointer_ = id;
  dragAt_ = point;
  pressAt_ = point;
}

void RemoteInput::motion(int id, QPointF point) {
  if (pointer_ != id) return;
  // The running drag timer also serves as the flag that "down" was queued. Until then, movement
  // below the threshold is ignored, so a slightly shaky press still ends as a click.
  if (!dragTimer_->active()) {
    if (!pressAt_ || distance(*pressAt_, point) < kDragThreshold) return;
    flushClick();
    // Sent at the place of the press, not at the current point, so the drag grips what was under
    // the pointer when it went down.
    enqueue(at("down", *pressAt_));
    dragTimer_->start(kDragRepeatMs);
  }
  dragAt_ = point;
  dragMove();
}

void RemoteInput::dragMove() {
  if (!dragAt_) return;
  // A newer position replaces an undelivered one, so the repeating timer cannot pile up entries
  // when nobody drains. Only the last entry is looked at, which leaves the "down" before it in
  // place.
  if (!queue_.empty() && isKind(queue_.back(), "dragMove")) queue_.pop_back();
  enqueue(at("dragMove", *dragAt_));
}

void RemoteInput::release(int id, std::optional<QPointF> point) {
  if (pointer_ != id) return;
  // Cleared before click() is called below, as click() refuses to act while a pointer is down.
  pointer_.reset();
  pressAt_.reset();
  // A drag must end with an "up", at the last known position if no point is given. A press that
  // never became a drag turns into a click, or into nothing when it was cancelled.
  if (dragTimer_->active()) {
    dragTimer_->stop();
    if (point)
      enqueue(at("up", *point));
    else if (dragAt_)
      enqueue(at("up", *dragAt_));
  } else if (point) {
    click(*point);
  }
  dragAt_.reset();
}

void RemoteInput::cancelPointer() {
  if (pointer_) release(*pointer_, std::nullopt);
}

void RemoteInput::click(QPointF point, bool right) {
  if (!armed_ || pointer_ || queue_.size() >= kQueueLimit) return;
  if (desktop_ && instant_ && !right) {
    // Copied first because flushClick() resets lastClick_. That reset also means a third quick
    // click starts over as a new "click" rather than another "second".
    const std::optional<QPointF> last = lastClick_;
    flushClick();
    if (last && distance(*last, point) <= kDoubleClickSlop) {
      enqueue(at("second", point));
      return;
    }
    InputEntry e = at("click", point);
    e["button"] = "left";
    e["count"] = 1;
    enqueue(std::move(e));
    lastClick_ = point;
    clickAction_ = ClickAction::clearLast;
    clickTimer_->start(kClickWindowMs);
    return;
  }
  const std::int64_t x = whole(point.x());
  const std::int64_t y = whole(point.y());
  if (!right && pendingClick_) {
    InputEntry& held = *pendingClick_;
    const std::int64_t hx = held["x"].get<std::int64_t>();
    const std::int64_t hy = held["y"].get<std::int64_t>();
    // The pair goes out as one entry at the first position: clicks at (100, 50) and (104, 47) give
    // a single click at (100, 50) with count 2. A click further away lets the held one go with
    // count 1 and is then held itself.
    if (std::abs(hx - x) <= 5 && std::abs(hy - y) <= 5) {
      held["count"] = 2;
      flushClick();
      return;
    }
  }
  flushClick();
  InputEntry e = at("click", point);
  e["button"] = right ? "right" : "left";
  e["count"] = 1;
  pendingClick_ = std::move(e);
  // A right click does not wait for a second one; it is queued at once, behind any left click
  // flushed above.
  if (right) {
    flushClick();
  } else {
    clickAction_ = ClickAction::flush;
    clickTimer_->start(kClickWindowMs);
  }
}

void RemoteInput::scroll(QPointF point, double dy) {
  if (!armed_ || pointer_ || !std::isfinite(dy)) return;
  const double rounded = std::round(std::clamp(dy, -1e9, 1e9));  // halves away from zero
  // Checked before the flush, so a movement of 0.4 that rounds to nothing does not cut short a
  // possible double click.
  if (rounded == 0) return;
  flushClick();
  // Tested after the flush, since the flushed click may have taken the last place.
  if (queue_.size() >= kQueueLimit) return;
  InputEntry e = at("scroll", point);
  e["dy"] = static_cast<int>(std::clamp(rounded, double{-kMaxScroll}, double{kMaxScroll}));
  enqueue(std::move(e));
}

void RemoteInput::drag(std::optional<QPointF> end) {
  const std::optional<QPointF> start = pressAt_;
  // The start is used up even if the drag is then refused. release() clears it too, so a drag
  // reported after the release has no start and is dropped.
  pressAt_.reset();
  if (!armed_ || !desktop_ || !start || !end || (start->x() == end->x() && start->y() == end->y()))
    return;
  flushClick();
  if (queue_.size() >= kQueueLimit) return;
  InputEntry e = at("drag", *start);
  e["toX"] = whole(end->x());
  e["toY"] = whole(end->y());
  enqueue(std::move(e));
}

KeyResult RemoteInput::key(const RemoteKeyEvent& event) {
  using Type = RemoteKeyEvent::Type;
  if (!armed_ || pointer_ || event.type == Type::release || event.alt) return KeyResult::ignored;
  const bool firstPress = event.type == Type::press;

  if (composing() && !event.meta && !event.shift) {
    if ((event.key == Qt::Key_F4 && !event.control) ||
        (event.key == Qt::Key_Space && event.control)) {
      // Auto-repeat is swallowed without switching again, so holding the key does not flip the
      // input method back and forth.
      if (firstPress) switchIme();
      return KeyResult::handled;
    }
  }

  if (!event.control && !event.meta) {
    // Tested before names and text, so while composing these keys go out by position with their
    // shift state, not as the characters of the local layout.
    if (composing() && isPhysicalKey(event.usage)) {
      flushClick();
      if (queue_.size() < kQueueLimit) {
        InputEntry e;
        e["kind"] = "physical";
        e["usage"] = event.usage & 0xFFFF;
        e["shift"] = event.shift;
        enqueue(std::move(e));
      }
      return KeyResult::handled;
    }
    const std::optional<std::string_view> name = keyName(event.key);
    std::string text;
    if (!name) {
      if (event.text.isEmpty()) return KeyResult::ignored;
      for (const char32_t c : event.text.toUcs4())
        if (isControlCharacter(c)) return KeyResult::ignored;
      text = event.text.toStdString();
      if (text.empty() || text.size() > kMaxTextBytes) return KeyResult::ignored;
    }
    flushClick();
    if (queue_.size() >= kQueueLimit) return KeyResult::handled;
    if (name) {
      InputEntry e;
      e["kind"] = "key";
      e["key"] = *name;
      enqueue(std::move(e));
      return KeyResult::handled;
    }
    // Fast typing shares one entry up to 32 bytes: 30 bytes plus a 3-byte character start a new
    // one. No wake is needed, as the entry being extended already caused one. A click flushed just
    // above is now last and keeps the text after it separate.
    if (!queue_.empty() && isKind(queue_.back(), "text")) {
      std::string& joined = queue_.back()["text"].get_ref<std::string&>();
      if (joined.size() + text.size() <= kMaxTextBytes) {
        joined += text;
        return KeyResult::handled;
      }
    }
    InputEntry e;
    e["kind"] = "text";
    e["text"] = std::move(text);
    enqueue(std::move(e));
    return KeyResult::handled;
  }

  const QString label = keyLabel(event.key);
  std::string name;
  // When the logical key has no single-character label, the physical position still identifies C.
  // Space needs its own case because its label is a blank, not the name in the list.
  if (event.usage == kUsageC && label.toUcs4().size() != 1)
    name = "c";
  else if (event.key == Qt::Key_Space)
    name = "space";
  else
    name = label.toLower().toStdString();
  if (!desktop_ || event.shift || !isShortcutName(name)) return KeyResult::ignored;
  if (firstPress) shortcut(name);
  return KeyResult::handled;
}

void RemoteInput::shortcut(std::string_view name) {
  if (!armed_ || !desktop_ || pointer_ || !isShortcutName(name)) return;
  // Flushing first keeps the order: a click that selects something reaches the receiver before the
  // shortcut that acts on it.
  flushClick();
  if (queue_.size() >= kQueueLimit) return;
  InputEntry e;
  e["kind"] = "shortcut";
  e["key"] = std::string(name);
  enqueue(std::move(e));
}

void RemoteInput::switchIme() {
  if (!composing() || pointer_ || queue_.size() >= kQueueLimit) return;
  flushClick();
  InputEntry e;
  e["kind"] = "switchIme";
  enqueue(std::move(e));
}

}  // namespace viewer
