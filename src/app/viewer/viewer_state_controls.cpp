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
  // Sound stops in both directions, on pausing and on resuming, and audioOn_ is not remembered, so
  // after a pause it has to be switched on again through toggleAudio().
  if (audioOn_) {
    if (client_) client_->stopAudio();
    audioOn_ = false;
  }
  disarm(true);  // a held button gets its "up" before receiving stops
  pollTimer_->stop();
  const bool wasPaused = link_ == Link::paused;
  // Each state but paused becomes paused, even connecting; only paused leads back, and then to
  // connecting rather than live, since no new frame has come in yet.
  link_ = wasPaused ? Link::connecting : Link::paused;
  update();
  // The timer stands still now, so resuming must poll here to get going. When pausing, one poll
  // still runs if input is waiting, such as the "up" for a held button.
  if (wasPaused || input_->pending()) poll();
}

void OrvixViewerState::toggleControl() {
  if (!shown()) return;
  // Switching off needs no live link and no frame, so control can be given up at any time while
  // shown; switching on needs both, and a frame that allows control.
  if (input_->armed()) {
    disarm(true);
    update();
    return;
  }
  if (shownFrame_ && shownFrame_->control && link_ == Link::live) {
    // An earlier refusal is forgotten because control is asked for anew; setApplicationActive()
    // arms without this step.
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
  // Unlike setQuality(), a mode change also needs control to be on and input_->desktop() to hold.
  if (!shown() || link_ != Link::live || !input_->armed() || !input_->desktop()) return;
  if (!shownFrame_ || !shownFrame_->control || !shownFrame_->displayModes) return;
  InputEntry entry = {{"kind", "resolution"}};
  if (mode) {
    const std::vector<DisplayMode>& offered = shownFrame_->displayModes->modes();
    // Only a mode that the frame on screen lists may be asked for: with 1920x1080 and 1280x720
    // offered, 1024x768 returns here and an earlier request stays as it was.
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

void OrvixViewerState::zoom(int level) {
  if (level < kZoomFit || level > kZoomTwo) return;
  // The pan is converted from the old level to the new one, so this must run before zoomLevel_
  // changes; afterwards both arguments would be the same level.
  pan_ = zoomPan(zoomLevel_, level, pan_);
  zoomLevel_ = level;
  update();
}

void OrvixViewerState::dragView(QPointF delta) {
  if (!shownFrame_) return;
  pan_ = dragPan(shownFrame_->image.size(), viewSize_, zoomLevel_, pan_, delta, viewRatio_);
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
  // Repeated reports of the same state end here. active_ is stored before the shown() test, so it
  // stays right while nothing is shown, too.
  if (active == active_) return;
  active_ = active;
  if (!shown()) return;
  if (!active) {
    if (input_->armed()) {
      disarm(true);
      // Marks that control was on when the application became inactive; without it, the return
      // would not arm again. Control that was already off stays off.
      resumeControl_ = true;
      update();
      hooks_.desktop->setRemoteKeyboard(false);
    }
    return;
  }
  if (!resumeControl_) return;
  // The mark is used up by the first return, even when the link is not live or the frame no longer
  // allows control. Otherwise a later return could switch control on unexpectedly.
  resumeControl_ = false;
  if (link_ == Link::live && shownFrame_ && shownFrame_->control) {
    input_->arm();  // `refused` keeps its value
    update();
    focus();
  }
}

void OrvixViewerState::applicationStateChanged(Qt::ApplicationState state) {
  // Inactive, hidden and suspended all count as not active, so a mere loss of focus already
  // releases control.
  setApplicationActive(state == Qt::ApplicationActive);
}

// --- Input from the image area ----------------------------------------------------------------

void OrvixViewerState::setView(QSizeF size, qreal ratio) {
  viewSize_ = size;
  viewRatio_ = ratio;
}

bool OrvixViewerState::viewHasSize() const {
  // NaN already fails v > 0, but infinity passes it, hence the isfinite() test.
  const auto positive = [](double v) { return std::isfinite(v) && v > 0; };
  return positive(viewSize_.width()) && positive(viewSize_.height()) && positive(viewRatio_);
}

// The gate for positions from the image area: no point, a NaN or infinite coordinate, or a view
// without size gives false. Callers then drop the event or, where a pointer or drag must end, pass
// on nullopt.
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

// --- The clipboard exchange ------------------------------------------------------------------

ClipFacts OrvixViewerState::clipFacts() const {
  ClipFacts facts;
  facts.shown = shown();
  facts.live = link_ == Link::live;
  facts.controlOn = input_->armed();
  facts.inputDesktop = input_->desktop();
  if (shownFrame_) {
    facts.control = shownFrame_->control;
    facts.desktop = shownFrame_->desktop;
    facts.clipboard = shownFrame_->clipboard;
    facts.copyOut = shownFrame_->copyOut;
  }
  return facts;
}

// --- Messages and texts ------------------------------------------------------------------------

void OrvixViewerState::notice(QString text) {
  if (!shown()) return;
  notice_ = std::move(text);
  // Starting a running timer restarts it, so a new text gets the full kNoticeMs even when it
  // replaces another. A notice for a hidden viewer is dropped, whereas showMessage() takes its
  // text in any case.
  noticeTimer_->start(kNoticeMs);
  update();
}

void OrvixViewerState::showMessage(QString text) {
  message_ = std::move(text);
  messageTimer_->start(kMessageMs);
  update();
}

BarFacts OrvixViewerState::barFacts(int width) const {
  BarFacts facts;
  facts.width = width;
  facts.link = link_;
  facts.hasFrame = shownFrame_.has_value();
  if (shownFrame_) {
    facts.control = shownFrame_->control;
    facts.desktop = shownFrame_->desktop;
    facts.ime = shownFrame_->ime;
    facts.displayModes = shownFrame_->displayModes.has_value();
    facts.title = shownFrame_->title;
  }
  facts.controlOn = input_->armed();
  facts.composing = input_->composing();
  facts.macKeys = input_->macKeys();
  facts.zoomLevel = zoomLevel_;
  return facts;
}

FooterFacts OrvixViewerState::footerFacts(int width) const {
  FooterFacts facts;
  facts.width = width;
  facts.link = link_;
  facts.refused = refused_;
  facts.controlOn = input_->armed();
  facts.zoomLevel = zoomLevel_;
  facts.hasFrame = shownFrame_.has_value();
  if (shownFrame_) {
    facts.imageSize = shownFrame_->image.size();
    facts.desktop = shownFrame_->desktop;
    facts.audio = shownFrame_->audio;
    facts.kind = shownFrame_->kind;
    facts.controls = shownFrame_->controls;
    facts.bytes = shownFrame_->bytes;
    facts.latencyMs = shownFrame_->latencyMs;
    facts.seq = shownFrame_->seq;
  }
  facts.canReceive = canReceive();
  facts.receiveCopies = clip_->receiveCopies();
  facts.canClip = canClip();
  facts.audioOn = audioOn_;
  return facts;
}

StatusOverlay OrvixViewerState::overlay() const {
  // A frame whose image is null counts as no picture here, while hasFrame in the bar and footer
  // facts is true for it.
  return statusOverlay(shownFrame_ && !shownFrame_->image.isNull(), link_, errorText_,
                       static_cast<bool>(hooks_.desktop->replaceInvite()));
}

ViewInputs OrvixViewerState::viewInputs() const {
  ViewInputs in;
  if (shownFrame_) in.image = shownFrame_->image.size();
  in.view = viewSize_;
  in.zoom = zoomLevel_;
  // The stored pan may lie beyond the limits of the present view (a zoom step down, a view
  // that grew, a new picture): what is painted and mapped is always its clamped form.
  in.pan = clampPan(in.image, viewSize_, zoomLevel_, pan_, viewRatio_);
  in.ratio = viewRatio_;
  return in;
}

QString OrvixViewerState::statsSummary() const {
  return QString::fromStdString(currentStats_->summary());
}

}  // namespace viewer::detail
