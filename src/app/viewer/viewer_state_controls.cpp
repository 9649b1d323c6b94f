// OrvixViewerState: the screen's controls, the application lifecycle, input from the image
// area, the clipboard exchange's fields, notices and the texts the widget shows.
#include <algorithm>
#include <cmath>
#include <utility>

#include "app/viewer/viewer_state.h"

namespace viewer::detail {

// --- Pause, control, sound, the resolution menu ------------------------------------------------

void OrvixViewerState::toggle() {
  if (!shown()) return;
  resetStats();
  if (audioOn_) {
    if (client_) client_->stopAudio();
    audioOn_ = false;
  }
  disarm(true);  // a held button gets its "up" before receiving stops
  pollTimer_->stop();
  const bool wasPaused = link_ == Link::paused;
  link_ = wasPaused ? Link::connecting : Link::paused;
  update();
  if (wasPaused || input_->pending()) poll();
}

void OrvixViewerState::toggleControl() {
  if (!shown()) return;
  if (input_->armed()) {
    disarm(true);
    update();
    return;
  }
  if (shownFrame_ && shownFrame_->control && link_ == Link::live) {
    refused_ = false;
    input_->arm();
    update();
    focus();
  }
}

void OrvixViewerState::toggleAudio() {
  if (!shown()) return;
  if (audioOn_) {
    client_->stopAudio();
    audioOn_ = false;
    update();
  } else if (!client_ || !client_->startAudio()) {
    showMessage(QStringLiteral("无法开启远端声音"));
  } else {
    audioOn_ = true;
    update();
  }
  if (input_->armed()) focus();
}

void OrvixViewerState::setQuality(int cap) {
  if (!shown() || link_ != Link::live || !shownFrame_ || !shownFrame_->displayModes) return;
  wantedQuality_ = cap;
  update();
  if (input_->armed()) focus();
  wake();
}

void OrvixViewerState::setMode(std::optional<DisplayMode> mode) {
  if (!shown() || link_ != Link::live || !input_->armed() || !input_->desktop()) return;
  if (!shownFrame_ || !shownFrame_->control || !shownFrame_->displayModes) return;
  InputEntry entry = {{"kind", "resolution"}};
  if (mode) {
    const std::vector<DisplayMode>& offered = shownFrame_->displayModes->modes();
    if (std::find(offered.begin(), offered.end(), *mode) == offered.end()) return;
    entry["width"] = mode->width;
    entry["height"] = mode->height;
  } else {
    entry["restore"] = true;
  }
  modeRequest_ = std::move(entry);
  focus();
  wake();
}

void OrvixViewerState::setZoom(int level, QPointF pan) {
  zoomLevel_ = level;
  pan_ = pan;
  update();
}

void OrvixViewerState::setPan(QPointF pan) {
  pan_ = pan;
  update();
}

void OrvixViewerState::setMacKeys(bool on) {
  input_->setMacKeys(on);
  update();
}

void OrvixViewerState::shortcut(std::string_view name) {
  input_->shortcut(name);
  focus();
}

void OrvixViewerState::switchIme() {
  input_->switchIme();
  focus();
}

// --- Application lifecycle ------------------------------------------------------------------

void OrvixViewerState::setApplicationActive(bool active) {
  if (active == active_) return;
  active_ = active;
  if (!shown()) return;
  if (!active) {
    if (input_->armed()) {
      disarm(true);
      resumeControl_ = true;
      update();
      hooks_.desktop->setRemoteKeyboard(false);
    }
    return;
  }
  if (!resumeControl_) return;
  resumeControl_ = false;
  if (link_ == Link::live && shownFrame_ && shownFrame_->control) {
    input_->arm();  // `refused` keeps its value
    update();
    focus();
  }
}

void OrvixViewerState::applicationStateChanged(Qt::ApplicationState state) {
  setApplicationActive(state == Qt::ApplicationActive);
}

// --- Input from the image area ----------------------------------------------------------------

void OrvixViewerState::setView(QSizeF size, qreal ratio) {
  viewSize_ = size;
  viewRatio_ = ratio;
}

bool OrvixViewerState::viewHasSize() const {
  return viewSize_.width() > 0 && viewSize_.height() > 0 && viewRatio_ > 0;
}

bool OrvixViewerState::accepts(const std::optional<QPointF>& point) const {
  return shown() && viewHasSize() && point && std::isfinite(point->x()) &&
         std::isfinite(point->y());
}

void OrvixViewerState::hover(std::optional<QPointF> point) {
  if (accepts(point)) input_->move(*point);
}

void OrvixViewerState::press(int id, std::optional<QPointF> point) {
  if (!accepts(point)) return;
  focus();
  input_->press(id, *point);
}

void OrvixViewerState::motion(int id, std::optional<QPointF> point) {
  if (accepts(point)) input_->motion(id, *point);
}

// A release always ends the pointer; without a usable point it lands where the drag was.
void OrvixViewerState::release(int id, std::optional<QPointF> point) {
  input_->release(id, accepts(point) ? point : std::nullopt);
}

void OrvixViewerState::cancelPointer() { input_->cancelPointer(); }

void OrvixViewerState::tap(std::optional<QPointF> point, bool right) {
  if (!accepts(point)) return;
  focus();
  input_->click(*point, right);
}

void OrvixViewerState::scroll(std::optional<QPointF> point, double dy) {
  if (!accepts(point)) return;
  focus();
  input_->scroll(*point, dy);
}

void OrvixViewerState::dragStart(std::optional<QPointF> point) {
  focus();
  input_->setPressAt(accepts(point) ? point : std::nullopt);
}

void OrvixViewerState::dragCancel() { input_->setPressAt(std::nullopt); }

void OrvixViewerState::dragEnd(std::optional<QPointF> point) {
  input_->drag(accepts(point) ? point : std::nullopt);
}

KeyResult OrvixViewerState::key(const RemoteKeyEvent& event) {
  if (!shown()) return KeyResult::ignored;
  return input_->key(event);
}

// --- The clipboard exchange's fields -----------------------------------------------------------

bool OrvixViewerState::canClip() const {
  return shown() && link_ == Link::live && input_->armed() && input_->desktop() && shownFrame_ &&
         shownFrame_->control && shownFrame_->clipboard;
}

bool OrvixViewerState::canReceive() const {
  return link_ == Link::live && shownFrame_ && shownFrame_->copyOut && shownFrame_->desktop &&
         shownFrame_->control;
}

void OrvixViewerState::setClipBusy(bool busy) {
  clipBusy_ = busy;
  update();
}

void OrvixViewerState::requestClip(InputEntry entry, std::uint64_t generation) {
  if (!canClip() || generation != clipGeneration_) return;
  clipRequest_ = std::move(entry);
  wake();
}

void OrvixViewerState::holdReceivedText(QString text) {
  if (!shown()) return;
  receivedText_ = std::move(text);
  clipExpiry_->start(kClipHoldMs);
  update();
}

void OrvixViewerState::setReceiveCopies(bool on) {
  receiveCopies_ = on;
  update();
}

void OrvixViewerState::forgetClip() {
  ++clipGeneration_;
  clipRequest_.reset();
  clipBusy_ = false;
  clipExpiry_->stop();
  receivedText_.reset();
}

// --- Messages and texts ------------------------------------------------------------------------

void OrvixViewerState::notice(QString text) {
  if (!shown()) return;
  notice_ = std::move(text);
  noticeTimer_->start(kNoticeMs);
  update();
}

void OrvixViewerState::showMessage(QString text) {
  message_ = std::move(text);
  messageTimer_->start(kMessageMs);
  update();
}

QString OrvixViewerState::statusText() const {
  switch (link_) {
    case Link::connecting:
      return QStringLiteral("连接中");
    case Link::live:
      if (refused_) return QStringLiteral("操作被拒绝");
      return input_->armed() ? QStringLiteral("控制中") : QStringLiteral("实时");
    case Link::reconnecting:
      return QStringLiteral("重连中");
    case Link::paused:
      return QStringLiteral("已暂停");
  }
  return {};
}

bool OrvixViewerState::overlayShown() const { return !shownFrame_ || link_ == Link::reconnecting; }

QString OrvixViewerState::overlayText() const {
  switch (link_) {
    case Link::reconnecting:
      return errorText_ ? *errorText_ : QStringLiteral("连接中断，正在重试…");
    case Link::paused:
      return QStringLiteral("已暂停接收");
    case Link::connecting:
    case Link::live:
      return QStringLiteral("正在连接远程窗口…");
  }
  return {};
}

QString OrvixViewerState::viewTitle() const {
  if (shownFrame_ && shownFrame_->desktop) return QStringLiteral("整个桌面");
  if (shownFrame_ && !shownFrame_->title.isEmpty()) return shownFrame_->title;
  return QStringLiteral("远程窗口");
}

QString OrvixViewerState::statsSummary() const {
  return QString::fromStdString(currentStats_->summary());
}

}  // namespace viewer::detail
