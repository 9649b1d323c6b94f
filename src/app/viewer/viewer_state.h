// OrvixViewerState: the engine of the viewer screen, without widgets. It owns the whole
// viewing session: the ViewerSession (made on the first poll, closed at the end), the
// input queue, the session statistics and the frame on screen with its image.
//
// The poll loop keeps exactly one frame request in flight, paced 40 ms after the start of
// the previous one while viewing, 16 ms while controlling and 8 ms during a held drag over
// the input lane, and at once when something waits to ride on a request. Ordinary input
// goes over the input lane when the session offers one (one send at a time, never while a
// frame request carries input), else on the next frame request. A clipboard entry, a
// resolution entry and a changed transmission cap each ride alone on a request that
// carries nothing else. After a failure the next request waits 250 ms, doubling up to
// 4000 ms; a good frame resets the wait.
//
// The widget renders what the getters give and forwards events to the operations below;
// changed() fires after every state update, focusRequested() when the image area should
// take the keyboard focus. Pointer positions arrive already mapped to remote image pixels
// (none when they miss the image); while the view has no size no pointer input is queued.
//
// The clipboard exchange (its fields, the entries, the 20 s hold, copy-follow) is the
// ClipboardExchange that the state owns; the poll loop takes its entries and hands it
// their answers. The bars, footer and overlay are computed from barFacts(), footerFacts()
// and overlay(); pointer positions are mapped with viewInputs().
//
// UI event loop only. The clock, the desktop calls and the local clipboard must outlive
// the state. end() (also run by the destructor) ends the screen: requests still in flight
// then find it gone and only drop what they carry.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include <QImage>
#include <QObject>
#include <QPointF>
#include <QSizeF>
#include <QString>

#include "app/net/ui_clock.h"
#include "app/viewer/client.h"
#include "app/viewer/clipboard_exchange.h"
#include "app/viewer/desktop_calls.h"
#include "app/viewer/link.h"
#include "app/viewer/remote_input.h"
#include "app/viewer/session_stats.h"
#include "app/viewer/system_clipboard.h"
#include "app/viewer/view_bars.h"
#include "app/viewer/view_geometry.h"
#include "app/viewer/viewer_session.h"

namespace viewer::detail {

// What the screen calls outside itself; both default to doing nothing.
struct ViewerHooks {
  DesktopCalls* desktop = &noDesktopCalls();
  SystemClipboard* clipboard = nullptr;  // none: a clipboard that holds nothing
};

class OrvixViewerState : public QObject {
  Q_OBJECT

 public:
  static constexpr int kViewMs = 40;           // pacing target with control off
  static constexpr int kControlMs = 16;        // with control on
  static constexpr int kLaneDragMs = 8;        // control on, lane in use, a drag held
  static constexpr int kFirstBackoffMs = 250;  // wait after the first failure
  static constexpr int kMaxBackoffMs = 4000;   // longest wait between retries
  static constexpr int kNoticeMs = 2000;       // a floating notice
  static constexpr int kMessageMs = 4000;      // the plain message

  OrvixViewerState(timing::UiClock& clock, ViewerSessionFactory sessions, ViewerHooks hooks = {},
                   QObject* parent = nullptr);
  ~OrvixViewerState() override;
  OrvixViewerState(const OrvixViewerState&) = delete;
  OrvixViewerState& operator=(const OrvixViewerState&) = delete;

  // Start of the screen: `connecting`, first poll after 0 ms.
  void start();
  // End of the screen: timers stopped, control off without release, remote keyboard
  // off, session closed, images released. Nothing happens afterwards.
  void end();
  bool shown() const { return started_ && !ended_; }

  // --- What the widget shows -----------------------------------------------------------
  Link link() const { return link_; }
  // The frame on screen (its image included), or null before the first one.
  const OrvixFrame* shownFrame() const { return shownFrame_ ? &*shownFrame_ : nullptr; }
  QImage image() const { return shownFrame_ ? shownFrame_->image : QImage(); }
  // Message of the last connection failure.
  const std::optional<QString>& errorText() const { return errorText_; }
  bool control() const { return input_->armed(); }
  bool refused() const { return refused_; }
  bool audioOn() const { return audioOn_; }
  int wantedQuality() const { return wantedQuality_; }
  int zoomLevel() const { return zoomLevel_; }
  // The pan as stored (zoom steps scale it); viewInputs() gives it clamped to the view.
  QPointF pan() const { return pan_; }
  // The floating notice now showing (2 s, replaced by the next), and the plain message.
  const std::optional<QString>& notice() const { return notice_; }
  const std::optional<QString>& message() const { return message_; }
  // What the top bar, the footer (for the screen's width) and the overlay show.
  BarFacts barFacts(int width) const;
  FooterFacts footerFacts(int width) const;
  StatusOverlay overlay() const;
  // The placement inputs of the image area, for painting and mapPoint, with the pan
  // clamped to the present picture, view, zoom and ratio.
  ViewInputs viewInputs() const;
  QString statsSummary() const;
  RemoteInput& input() { return *input_; }
  const RemoteInput& input() const { return *input_; }

  // --- Operations of the screen's controls ------------------------------------------------
  void toggle();         // pause or resume
  void toggleControl();  // control on or off
  void toggleAudio();
  // The resolution menu: a cap (0 automatic), a mode or none for "restore".
  void setQuality(int cap);
  void setMode(std::optional<DisplayMode> mode);
  // Zoom level 0 (fit), 1 or 2; the pan follows. A drag of the view by `delta` logical
  // pixels.
  void zoom(int level);
  void dragView(QPointF delta);
  void setMacKeys(bool on);
  void shortcut(std::string_view name);
  void switchIme();
  // The widget drew the frame on screen: acknowledgements waiting for it are recorded and
  // the images it replaced are released.
  void framePainted();
  // The application became active or inactive.
  void setApplicationActive(bool active);
  void applicationStateChanged(Qt::ApplicationState state);

  // --- Input from the image area -------------------------------------------------------------
  // The view's logical size and device pixel ratio; without a size no pointer input goes in.
  void setView(QSizeF size, qreal ratio);
  bool viewHasSize() const;
  void hover(std::optional<QPointF> point);
  void press(int id, std::optional<QPointF> point);
  void motion(int id, std::optional<QPointF> point);
  void release(int id, std::optional<QPointF> point);
  void cancelPointer();
  void tap(std::optional<QPointF> point, bool right = false);
  void scroll(std::optional<QPointF> point, double dy);
  void dragStart(std::optional<QPointF> point);
  void dragCancel();
  void dragEnd(std::optional<QPointF> point);
  KeyResult key(const RemoteKeyEvent& event);

  // --- The clipboard exchange --------------------------------------------------------------
  ClipboardExchange& clipboard() { return *clip_; }
  const ClipboardExchange& clipboard() const { return *clip_; }
  bool canClip() const { return viewer::canClip(clipFacts()); }
  bool canReceive() const { return viewer::canReceive(clipFacts()); }
  // Shows a floating notice for kNoticeMs, replacing the one showing.
  void notice(QString text);

 signals:
  void changed();
  void focusRequested();

 private:
  struct Cycle;
  struct PendingAck {
    std::shared_ptr<SessionStats> stats;
    std::int64_t start;
  };

  void poll();
  void wake();
  void scheduleInput();
  void sendInput();
  void cycleDone(const Cycle& cycle, Result<OrvixFrame> result);
  int applyFrame(const Cycle& cycle, OrvixFrame frame);
  int failCycle(const ViewerError& error);
  void finishCycle(int delay);
  void laneDone(const std::shared_ptr<SessionStats>& stats, std::int64_t start, Status status);
  void disarm(bool release = false);
  void resetStats();
  void update();
  void focus() { emit focusRequested(); }
  void showMessage(QString text);
  std::int64_t statsNow() const { return clock_.now() - clockStart_; }
  // The session can take this frame's input over the lane.
  bool laneOpen() const;
  // The next frame request should leave at once: input waits (to ride on the request or to
  // go over an idle lane), the lane confirmed input since the last request left (that
  // request's frame may predate its result), a side entry, or a changed cap.
  bool requestWaiting() const;
  bool accepts(const std::optional<QPointF>& point) const;
  ClipFacts clipFacts() const;

  timing::UiClock& clock_;
  ViewerSessionFactory sessions_;
  ViewerHooks hooks_;

  // The screen's fields, in their order.
  std::unique_ptr<ViewerSession> client_;
  std::int64_t clockStart_ = 0;  // the statistics clock reads clock_.now() - clockStart_
  std::shared_ptr<SessionStats> currentStats_;
  std::optional<std::int64_t> inputSince_;
  std::unique_ptr<RemoteInput> input_;
  // (The keyboard focus node belongs to the widget: focusRequested().)
  bool refused_ = false;
  bool audioOn_ = false;
  bool active_ = true;  // the application lifecycle as last reported
  bool resumeControl_ = false;
  // (receiveCopies and the other clipboard fields: clip_ below.)
  std::optional<OrvixFrame> shownFrame_;
  std::unique_ptr<timing::UiTimer> pollTimer_;
  Link link_ = Link::connecting;
  int backoff_ = kFirstBackoffMs;
  int zoomLevel_ = 0;
  QPointF pan_;
  bool polling_ = false;
  std::optional<QString> errorText_;
  int wantedQuality_ = 0;
  int appliedQuality_ = 0;
  std::optional<InputEntry> modeRequest_;
  std::unique_ptr<ClipboardExchange> clip_;
  bool laneBusy_ = false;
  bool carrying_ = false;
  bool laneQueued_ = false;
  // Lane sends confirmed so far, and how many of them had been when the last frame request
  // left.
  std::uint64_t laneConfirmed_ = 0;
  std::uint64_t laneAsked_ = 0;

  // Beside them: the screen's own life, messages, the lane's microtask, and what waits
  // for the next drawn frame.
  bool started_ = false;
  bool ended_ = false;
  std::optional<QString> notice_;
  std::unique_ptr<timing::UiTimer> noticeTimer_;
  std::optional<QString> message_;
  std::unique_ptr<timing::UiTimer> messageTimer_;
  std::unique_ptr<timing::UiTimer> laneTimer_;
  std::vector<PendingAck> pendingAcks_;
  QImage retiredImage_;  // the image replaced last, until the next drawn frame
  QSizeF viewSize_;
  qreal viewRatio_ = 0;
};

}  // namespace viewer::detail
