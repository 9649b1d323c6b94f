/*
 * Moves clipboard text between the PCs one request at a time. request() checks and stores an entry
 * and wakes the sender, takeRequest() hands it over, and result() takes the answer and may hold
 * received text for copyReceived(). forget() is the common way back to idle; it raises the
 * generation, so a menu choice made for an earlier state is ignored. acceptCopy() is a separate
 * path that writes straight to the local clipboard.
 */
#include "app/viewer/clipboard_exchange.h"

#include <string>
#include <utility>

#include "app/viewer/clip_text.h"

namespace viewer {
namespace {

constexpr const char* kWrite = "clipWrite";
constexpr const char* kRead = "clipRead";

QString text(const char16_t* s) { return QString::fromUtf16(s); }

// Measures the entry as a compact one-element JSON list, where escaping adds bytes: 2048 quote
// marks pass validClipText() but take 4096 here. Invalid UTF-8 is replaced instead of throwing.
std::size_t encodedListBytes(const InputEntry& entry) {
  const InputEntry list = InputEntry::array({entry});
  return list.dump(-1, ' ', false, InputEntry::error_handler_t::replace).size();
}

}  // namespace

bool canClip(const ClipFacts& f) {
  return f.shown && f.live && f.controlOn && f.inputDesktop && f.control && f.clipboard;
}

// Does not ask for f.shown, unlike canClip().
bool canReceive(const ClipFacts& f) { return f.live && f.copyOut && f.desktop && f.control; }

ClipboardExchange::ClipboardExchange(timing::UiClock& clock, SystemClipboard& clipboard,
                                     ClipboardHooks hooks)
    : clipboard_(clipboard), hooks_(std::move(hooks)) {
  expiry_ = clock.timer(false, [this] {
    if (isShown()) update([this] { forget(); });
  });
}

ClipboardExchange::~ClipboardExchange() = default;

QString ClipboardExchange::invalidTextMessage() {
  return text(u"仅支持 2048 字节以内的纯文本，不传输邀请链接。");
}
QString ClipboardExchange::tooLongMessage() { return text(u"编码后文本过长，请分段发送。"); }
QString ClipboardExchange::unreadableMessage() { return text(u"无法读取本机剪贴板，请检查权限。"); }
QString ClipboardExchange::failedMessage() { return text(u"剪贴板传输失败，请检查内容和授权。"); }
QString ClipboardExchange::sentMessage() { return text(u"已发送至远端剪贴板"); }
QString ClipboardExchange::receivedMessage() {
  return text(u"已接收文本。点底栏复制按钮写入本机剪贴板。");
}
QString ClipboardExchange::nothingMessage() { return text(u"远端没有可接收的纯文本。"); }
QString ClipboardExchange::copiedMessage() { return text(u"已复制到本机剪贴板"); }
QString ClipboardExchange::unwritableMessage() { return text(u"无法写入本机剪贴板，请检查权限。"); }
QString ClipboardExchange::followWriteFailedMessage() {
  return text(u"写入本机剪贴板失败，请重新复制。");
}

ClipboardControl ClipboardExchange::control() const {
  ClipboardControl c;
  c.generation = generation_;
  // Held text takes precedence: the control becomes a copy button and offers no transfer items.
  if (received_) {
    c.copyButton = true;
    c.tooltip = text(u"复制到本机剪贴板");
    return c;
  }
  c.tooltip = text(u"传输剪贴板文本");
  c.enabled = !busy_;
  c.hourglass = busy_;
  c.writeItem = text(u"发送本机文本到远端剪贴板");
  c.readItem = text(u"获取远端剪贴板文本");
  return c;
}

void ClipboardExchange::request(bool write, int generation) {
  if (!clipAllowed() || generation != generation_ || busy_) return;
  update([this] { busy_ = true; });

  InputEntry entry;
  entry["kind"] = write ? kWrite : kRead;
  if (write) {
    const std::optional<QString> local = clipboard_.readText();
    // If the generation moved during the read, forget() has already cleared busy_, and the newer
    // state must be left alone.
    if (!isShown() || generation != generation_) return;
    if (!local) {
      drop(unreadableMessage());
      return;
    }
    if (!clipAllowed()) {
      // Nothing to say, but the menu must not stay disabled.
      update([this] { forget(); });
      return;
    }
    if (!validClipText(*local)) {
      drop(invalidTextMessage());
      return;
    }
    entry["text"] = local->toStdString();
    if (encodedListBytes(entry) > kMaxEntryBytes) {
      drop(tooLongMessage());
      return;
    }
  }
  // Stored only after the checks have passed; busy_ stays set until forget() runs.
  request_ = std::move(entry);
  if (hooks_.wake) hooks_.wake();
}

std::optional<InputEntry> ClipboardExchange::takeRequest() {
  if (!request_ || !clipAllowed()) return std::nullopt;
  std::optional<InputEntry> out = std::move(request_);
  // Moving from an optional leaves it engaged, so without this reset the next call would hand out
  // an emptied entry.
  request_.reset();
  return out;
}

void ClipboardExchange::result(const InputEntry& entry, std::optional<bool> inputOk,
                               const std::optional<QString>& clipText) {
  // Comes first so that each outcome below starts from idle; it would otherwise wipe the text
  // stored for a read.
  update([this] { forget(); });
  // A missing answer counts as a failure, just like false.
  if (inputOk != true) {
    notice(failedMessage());
    return;
  }
  const auto kind = entry.find("kind");
  if (kind != entry.end() && *kind == kWrite) {
    notice(sentMessage());
    return;
  }
  // Text from the other PC must pass the same rule as text sent from here.
  if (clipText && validClipText(*clipText)) {
    update([&] {
      received_ = *clipText;
      expiry_->start(kHoldMs);
    });
    notice(receivedMessage());
    return;
  }
  notice(nothingMessage());
}

void ClipboardExchange::copyReceived() {
  // Copied out because forget() clears received_ before the write; a second press then finds
  // nothing.
  const std::optional<QString> held = received_;
  if (!held || !clipAllowed()) return;
  update([this] { forget(); });
  notice(clipboard_.writeText(*held) ? copiedMessage() : unwritableMessage());
}

void ClipboardExchange::toggleReceiveCopies() {
  update([this] { receiveCopies_ = !receiveCopies_; });
}

void ClipboardExchange::acceptCopy(const QString& copied) {
  if (!receiveCopies_ || !validClipText(copied)) return;
  // Success is silent, and a failure is reported only while shown.
  if (!clipboard_.writeText(copied) && isShown()) notice(followWriteFailedMessage());
}

// Does not announce the change itself, so callers wrap it in update().
void ClipboardExchange::forget() {
  ++generation_;
  request_.reset();
  busy_ = false;
  expiry_->stop();
  received_.reset();
}

// The defaults differ: without a shown hook the screen counts as shown, but without a canClip hook
// transfers are refused.
bool ClipboardExchange::isShown() const { return !hooks_.shown || hooks_.shown(); }
bool ClipboardExchange::clipAllowed() const { return hooks_.canClip && hooks_.canClip(); }

void ClipboardExchange::update(const std::function<void()>& change) {
  // The change comes first so that the changed hook sees the new state.
  change();
  if (hooks_.changed) hooks_.changed();
}

void ClipboardExchange::notice(const QString& message) {
  if (hooks_.notice && isShown()) hooks_.notice(message);
}

void ClipboardExchange::drop(const QString& message) {
  update([this] { forget(); });
  notice(message);
}

}  // namespace viewer
