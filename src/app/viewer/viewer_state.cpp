// OrvixViewerState: the poll loop, the lane sends, and what every frame or failure changes.
#include "app/viewer/viewer_state.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <QPointer>

#include "app/net/connection_messages.h"

namespace viewer::detail {

namespace {

const char* const kModeDone = "已切换远端系统分辨率";
const char* const kModeFailed = "远端未能切换分辨率，请重新选择。";

// The notice for a failed lane send.
QString laneFailureText(const ViewerError& error) {
  // The lane's own refusals have their sentences; any other failure gets the general one.
  if (error.kind == ErrorKind::state) {
    if (error.code == ErrorCode::expired_frame) {
      return QStringLiteral("画面已更新，本次输入未执行。请重新启用控制。");
    }
    if (error.code == ErrorCode::input_busy) {
      return QStringLiteral("已有键鼠连接在使用，请稍后重新启用控制。");
    }
    if (error.code == ErrorCode::read_only) {
      return QStringLiteral("当前连接没有控制权，请检查共享端授权和其他查看器。");
    }
    if (error.code == ErrorCode::input_blocked) {
      return QStringLiteral("远端未能完成输入，请检查桌面是否已解锁、窗口是否需要管理员权限。");
    }
  }
  return QStringLiteral("未收到远端输入确认，已暂停控制。请确认远端状态后重新启用。");
}

// The local clipboard of a state made without one: it holds nothing and takes nothing.
class NoClipboard final : public SystemClipboard {
 public:
  std::optional<QString> readText() override { return QString(); }
  bool writeText(const QString&) override { return false; }
};

SystemClipboard& noClipboard() {
  static NoClipboard clipboard;
  return clipboard;
}

}  // namespace

// What one poll cycle remembers across its request.
struct OrvixViewerState::Cycle {
  std::int64_t started = 0;                // clock_ reading when the cycle began
  std::optional<std::int64_t> inputStart;  // inputSince_ at the start
  bool laneInUse = false;
  bool carriedInput = false;  // the request carried drained input
  std::shared_ptr<SessionStats> stats;
  int clipGeneration = 0;
  std::optional<InputEntry> clipEntry;
  std::optional<InputEntry> modeEntry;
  bool capChanged = false;
  bool followCopies = false;
};

OrvixViewerState::OrvixViewerState(timing::UiClock& clock, ViewerSessionFactory sessions,
                                   ViewerHooks hooks, QObject* parent)
    : QObject(parent),
      clock_(clock),
      sessions_(std::move(sessions)),
      hooks_(hooks),
      clockStart_(clock.now()),
      currentStats_(std::make_shared<SessionStats>()),
      input_(std::make_unique<RemoteInput>(clock, [this] { wake(); })),
      pollTimer_(clock.timer(false, [this] { poll(); })),
      clip_(std::make_unique<ClipboardExchange>(
          clock, hooks.clipboard ? *hooks.clipboard : noClipboard(),
          ClipboardHooks{[this] { return shown(); }, [this] { return canClip(); },
                         [this](const QString& text) { notice(text); }, [this] { wake(); },
                         [this] { update(); }})),
      noticeTimer_(clock.timer(false,
                               [this] {
                                 notice_.reset();
                                 update();
                               })),
      messageTimer_(clock.timer(false,
                                [this] {
                                  message_.reset();
                                  update();
                                })),
      laneTimer_(clock.timer(false, [this] { sendInput(); })) {}

OrvixViewerState::~OrvixViewerState() { end(); }

void OrvixViewerState::start() {
  if (started_) return;
  started_ = true;
  link_ = Link::connecting;
  pollTimer_->start(0);
}

void OrvixViewerState::end() {
  if (!started_ || ended_) {
    ended_ = true;
    return;
  }
  pollTimer_->stop();
  disarm();
  hooks_.desktop->setRemoteKeyboard(false);
  ended_ = true;
  if (client_) client_->close();
  for (timing::UiTimer* t : {noticeTimer_.get(), messageTimer_.get(), laneTimer_.get()}) t->stop();
  shownFrame_.reset();
  retiredImage_ = QImage();
  pendingAcks_.clear();
}

bool OrvixViewerState::laneOpen() const {
  return client_ && client_->independentInput() && shownFrame_ && shownFrame_->control &&
         shownFrame_->desktop && shownFrame_->instant;
}

bool OrvixViewerState::requestWaiting() const {
  // Input queued behind a lane send still under way is not shown by a request leaving now;
  // that send's confirmation starts one.
  const bool input = input_->pending() && !laneBusy_;
  return input || laneConfirmed_ != laneAsked_ || clip_->requestPending() || modeRequest_ ||
         wantedQuality_ != appliedQuality_;
}

void OrvixViewerState::update() {
  if (ended_) return;
  hooks_.desktop->setRemoteKeyboard(input_->composing());
  emit changed();
}

// --- The poll loop ----------------------------------------------------------------------------

void OrvixViewerState::poll() {
  if (!shown() || polling_) return;
  if (link_ == Link::paused && !input_->pending()) return;
  polling_ = true;
  Cycle cycle;
  cycle.started = clock_.now();
  laneAsked_ = laneConfirmed_;  // this request's frame shows what the lane has done so far
  if (!client_) client_ = sessions_();

  // The lane takes ordinary input when it is open, or still busy with a send.
  cycle.laneInUse = laneOpen() || laneBusy_;
  if (cycle.laneInUse) {
    scheduleInput();
    if (link_ == Link::paused) {
      finishCycle(0);
      return;
    }
  }
  std::vector<InputEntry> entries;
  if (!cycle.laneInUse) entries = input_->drain();

  cycle.inputStart = inputSince_;
  if (!cycle.laneInUse) {
    if (input_->pending())
      inputSince_ = statsNow();
    else
      inputSince_.reset();
  }

  // Side entries and a new cap ride only on a request that carries nothing else.
  const bool free = entries.empty() && !laneBusy_ && !input_->pending();
  cycle.stats = currentStats_;
  cycle.clipGeneration = clip_->generation();
  if (free && canClip()) cycle.clipEntry = clip_->takeRequest();
  const bool modes = shownFrame_ && shownFrame_->displayModes;
  if (free && !cycle.clipEntry && input_->armed() && input_->desktop() && modes && modeRequest_) {
    cycle.modeEntry = std::move(modeRequest_);
    modeRequest_.reset();
  }
  int cap = appliedQuality_;
  if (!modes || link_ != Link::live)
    cap = 0;
  else if (free && !cycle.clipEntry && !cycle.modeEntry)
    cap = wantedQuality_;
  cycle.capChanged = cap != appliedQuality_;
  client_->setQuality(cap);
  appliedQuality_ = cap;

  cycle.followCopies = clip_->followCopies(canReceive());
  client_->setFollowCopies(cycle.followCopies);

  cycle.carriedInput = !entries.empty();
  carrying_ = cycle.carriedInput || cycle.clipEntry || cycle.modeEntry || cycle.capChanged;

  std::vector<InputEntry> request;
  if (cycle.modeEntry)
    request.push_back(*cycle.modeEntry);
  else if (cycle.clipEntry)
    request.push_back(*cycle.clipEntry);
  else
    request = std::move(entries);
  QPointer<OrvixViewerState> self(this);
  client_->next(std::move(request), [self, cycle](Result<OrvixFrame> result) {
    if (self) self->cycleDone(cycle, std::move(result));
  });
}

void OrvixViewerState::cycleDone(const Cycle& cycle, Result<OrvixFrame> result) {
  int delay = 0;
  if (!result)
    delay = failCycle(result.error());
  else if (shown() && link_ != Link::paused)
    delay = applyFrame(cycle, result.take());
  // Otherwise the frame (and its image) is dropped here.
  finishCycle(delay);
}

int OrvixViewerState::applyFrame(const Cycle& cycle, OrvixFrame frame) {
  if (cycle.stats == currentStats_) {
    currentStats_->frame(statsNow(), static_cast<std::int64_t>(frame.bytes),
                         std::llround(frame.latencyMs));
    if (cycle.inputStart && cycle.carriedInput && frame.inputOk == true) {
      // A view that is never drawn (minimised) must not collect these without end.
      if (pendingAcks_.size() >= SessionStats::kMaxSamples)
        pendingAcks_.erase(pendingAcks_.begin());
      pendingAcks_.push_back({currentStats_, *cycle.inputStart});
    }
  }

  const OrvixFrame* old = shownFrame();
  if (!old) hooks_.desktop->observed();
  if (!shown()) return 0;

  const bool sizeChanged = !old || old->image.size() != frame.image.size();
  if (sizeChanged) pan_ = QPointF();
  const bool expected = cycle.capChanged || (cycle.modeEntry && frame.inputOk == true);
  const bool sameScope = old && old->desktop == frame.desktop && old->instant == frame.instant &&
                         old->ime == frame.ime && (frame.desktop || old->title == frame.title);
  const bool survives = frame.control && (cycle.clipEntry || frame.inputOk != false) &&
                        (!sizeChanged || expected) && sameScope;
  if (!survives) {
    disarm();
  } else if (expected) {
    // Queued positions may not fit the new geometry: drop them, keep control.
    const bool armed = input_->armed();
    disarm();
    if (armed) input_->arm();
  }
  if (!frame.displayModes) {
    wantedQuality_ = 0;
    appliedQuality_ = 0;
    modeRequest_.reset();
  }
  if (!frame.clipboard && old && old->clipboard) clip_->forget();
  if (!cycle.clipEntry && frame.inputOk) refused_ = !*frame.inputOk;
  input_->setFrameFlags(frame.desktop, frame.instant, frame.ime);
  if (!frame.audio) audioOn_ = false;
  // The replaced image goes after the next drawn frame (one is kept: the view draws
  // only the newest).
  if (shownFrame_) retiredImage_ = std::move(shownFrame_->image);
  shownFrame_ = std::move(frame);
  link_ = Link::live;
  update();
  if (!shown()) return 0;

  if (cycle.modeEntry) {
    notice(QString::fromUtf8(shownFrame_->inputOk == true ? kModeDone : kModeFailed));
    if (!shown()) return 0;
  }
  if (cycle.followCopies && clip_->receiveCopies() && canReceive() && shownFrame_->copied) {
    const QString copied = *shownFrame_->copied;
    clip_->acceptCopy(copied);
    if (!shown()) return 0;
  }
  if (cycle.clipEntry && clip_->generation() == cycle.clipGeneration && canClip()) {
    const std::optional<bool> inputOk = shownFrame_->inputOk;
    const std::optional<QString> clipText = shownFrame_->clipText;
    clip_->result(*cycle.clipEntry, inputOk, clipText);
    if (!shown()) return 0;
  }
  backoff_ = kFirstBackoffMs;

  int target = kViewMs;
  if (input_->armed())
    target = cycle.laneInUse && input_->dragRepeating() ? kLaneDragMs : kControlMs;
  if (requestWaiting()) return 0;
  const std::int64_t took = clock_.now() - cycle.started;
  return static_cast<int>(std::max<std::int64_t>(0, target - took));
}

int OrvixViewerState::failCycle(const ViewerError& error) {
  disarm();
  if (!shown() || link_ == Link::paused) return 0;
  audioOn_ = false;
  resetStats();
  errorText_ = connection::connectionError(error);
  link_ = Link::reconnecting;
  update();
  const int delay = backoff_;
  backoff_ = std::min(backoff_ * 2, kMaxBackoffMs);
  return delay;
}

void OrvixViewerState::finishCycle(int delay) {
  polling_ = false;
  carrying_ = false;
  scheduleInput();
  if (!shown()) return;
  if (link_ == Link::paused &&
      (!input_->pending() || laneBusy_ || (client_ && client_->independentInput())))
    return;
  pollTimer_->start(delay);
}

// --- Waking and the lane ----------------------------------------------------------------------

void OrvixViewerState::wake() {
  if (!shown()) return;
  if (input_->pending()) {
    if (!inputSince_) inputSince_ = statsNow();
    scheduleInput();
  }
  // Input over the lane too: the frame that shows its result must not wait for the pace.
  // (A hover that the next drain would not send is not pending and starts nothing.)
  if (!polling_ && link_ == Link::live && requestWaiting()) {
    pollTimer_->stop();
    pollTimer_->start(0);
  }
}

void OrvixViewerState::scheduleInput() {
  if (!shown() || laneQueued_ || laneBusy_ || carrying_) return;
  if (!input_->pending() || !client_ || !client_->independentInput()) return;
  laneQueued_ = true;
  laneTimer_->start(0);
}

void OrvixViewerState::sendInput() {
  laneQueued_ = false;
  if (!shown() || laneBusy_ || carrying_ || !laneOpen() || !input_->pending()) return;
  std::vector<InputEntry> entries = input_->drain();
  if (entries.empty()) return;
  std::shared_ptr<SessionStats> stats = currentStats_;
  const std::int64_t now = statsNow();
  const std::int64_t start = inputSince_.value_or(now);
  if (input_->pending())
    inputSince_ = now;
  else
    inputSince_.reset();
  laneBusy_ = true;
  QPointer<OrvixViewerState> self(this);
  client_->sendInput(shownFrame_->seq, std::move(entries), [self, stats, start](Status status) {
    if (self) self->laneDone(stats, start, std::move(status));
  });
}

void OrvixViewerState::laneDone(const std::shared_ptr<SessionStats>& stats, std::int64_t start,
                                Status status) {
  if (shown() && stats == currentStats_) {
    if (status) {
      currentStats_->directAck(statsNow() - start);
      ++laneConfirmed_;  // the next frame request shows its result: it leaves at once
    } else {
      disarm();
      refused_ = true;
      update();
      notice(laneFailureText(status.error()));
    }
  }
  laneBusy_ = false;
  scheduleInput();
  // The confirmed input's result, or input that the lane can no longer take, rides on the
  // next request.
  wake();
}

// --- Control, statistics ------------------------------------------------------------------------

void OrvixViewerState::disarm(bool release) {
  resumeControl_ = false;
  modeRequest_.reset();
  clip_->forget();
  inputSince_.reset();
  input_->disarm(release);
}

void OrvixViewerState::resetStats() {
  currentStats_ = std::make_shared<SessionStats>();
  clockStart_ = clock_.now();
  inputSince_.reset();
}

void OrvixViewerState::framePainted() {
  std::vector<PendingAck> acks = std::move(pendingAcks_);
  pendingAcks_.clear();
  retiredImage_ = QImage();
  if (!shown()) return;
  for (const PendingAck& ack : acks)
    if (ack.stats == currentStats_) currentStats_->ack(statsNow() - ack.start);
}

}  // namespace viewer::detail
