// The viewer screen's state on a virtual clock with a fake session: back-off, pacing,
// input over requests and the lane, side entries and caps, control survival, pause,
// lane refusals, the application lifecycle, zero-size views and the end of the screen.
#include "app/viewer/viewer_state.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/net/connection_messages.h"
#include "app/net/manual_clock.h"

namespace viewer {
namespace {

using detail::OrvixViewerState;

// What the fake sessions saw, shared by the test and every session it made.
struct SessionLog {
  struct Request {
    std::vector<InputEntry> entries;
    int quality = 0;
    bool follow = false;
    std::int64_t at = 0;
    ViewerSession::FrameDone done;
  };
  struct Send {
    std::uint64_t seq = 0;
    std::vector<InputEntry> entries;
    std::int64_t at = 0;
    ViewerSession::SendDone done;
  };
  std::vector<Request> requests;
  std::vector<Send> sends;
  bool lane = false;  // independentInput
  bool audio = true;  // what startAudio answers
  int audioStops = 0;
  int sessions = 0;
  bool closed = false;
};

class FakeSession final : public ViewerSession {
 public:
  FakeSession(SessionLog& log, timing::ManualClock& clock) : log_(log), clock_(clock) {
    ++log_.sessions;
  }
  void next(std::vector<InputEntry> entries, FrameDone done) override {
    log_.requests.push_back({std::move(entries), quality_, follow_, clock_.now(), std::move(done)});
  }
  bool independentInput() const override { return log_.lane && !log_.closed; }
  void sendInput(std::uint64_t seq, std::vector<InputEntry> entries, SendDone done) override {
    log_.sends.push_back({seq, std::move(entries), clock_.now(), std::move(done)});
  }
  void setQuality(int cap) override { quality_ = cap; }
  void setFollowCopies(bool on) override { follow_ = on; }
  bool startAudio() override { return log_.audio; }
  void stopAudio() override { ++log_.audioStops; }
  void close() override { log_.closed = true; }

 private:
  SessionLog& log_;
  timing::ManualClock& clock_;
  int quality_ = 0;
  bool follow_ = false;
};

struct RecordingDesktop final : DesktopCalls {
  void setRemoteKeyboard(bool on) override { keyboard.push_back(on); }
  void observed() override { ++observations; }
  std::vector<bool> keyboard;
  int observations = 0;
};

// The local clipboard: what was written into it.
struct RecordingClipboard final : SystemClipboard {
  std::optional<QString> readText() override { return text; }
  bool writeText(const QString& t) override {
    writes.push_back(t);
    return true;
  }
  QString text;
  std::vector<QString> writes;
};

std::string dump(const std::vector<InputEntry>& entries) {
  InputEntry all = InputEntry::array();
  for (const InputEntry& e : entries) all.push_back(e);
  return all.dump();
}

DisplayModes modes() {
  return *DisplayModes::parse(
      nlohmann::json::parse(R"({"current":[1920,1080],"original":[1920,1080],)"
                            R"("modes":[[1920,1080],[1280,720]]})"));
}

class ViewerStateTest : public testing::Test {
 protected:
  void SetUp() override {
    state = std::make_unique<OrvixViewerState>(
        clock, [this] { return std::make_unique<FakeSession>(log, clock); },
        detail::ViewerHooks{&desktop, &clipboard});
    QObject::connect(state.get(), &OrvixViewerState::focusRequested, [this] { ++focuses; });
    state->setView({800, 600}, 1);
    state->start();
  }

  // A new frame like `shape` (at first: the whole desktop, control granted).
  OrvixFrame frame() {
    OrvixFrame f = shape;
    f.seq = ++seq;
    return f;
  }
  OrvixFrame frame(int width, int height) {
    OrvixFrame f = frame();
    f.image = QImage(width, height, QImage::Format_RGBA8888);
    return f;
  }
  std::size_t requests() const { return log.requests.size(); }
  void reply(OrvixFrame f) {
    ASSERT_FALSE(log.requests.empty());
    ViewerSession::FrameDone done = std::move(log.requests.back().done);
    ASSERT_TRUE(done) << "answered twice";
    log.requests.back().done = nullptr;
    done(std::move(f));
  }
  void fail(ViewerError error = ViewerError::socket(ErrorCode::connection_refused)) {
    ViewerSession::FrameDone done = std::move(log.requests.back().done);
    ASSERT_TRUE(done);
    log.requests.back().done = nullptr;
    done(error);
  }
  QString status() const { return footer(state->footerFacts(800)).statusText; }
  // Runs what is due now (zero-delay timers) by moving 1 ms on.
  void tick() { clock.advance(1); }
  // First poll and first frame (like `shape`) answered: live.
  void goLive() {
    tick();
    ASSERT_EQ(requests(), 1u);
    reply(frame());
    ASSERT_EQ(state->link(), Link::live);
  }
  // Live with control on, one cycle answered since: the next request is paced 15 ms on.
  void goControlling() {
    goLive();
    state->toggleControl();
    ASSERT_TRUE(state->control());
    cycle();
  }
  // Moves on until the next request leaves; returns how many ms after the call it left
  // (0: at once), or -1 when none left within `limit`.
  std::int64_t untilRequest(std::int64_t limit = 10000) {
    const std::size_t before = requests();
    const std::int64_t start = clock.now();
    while (requests() == before && clock.now() - start <= limit) tick();
    return requests() > before ? log.requests.back().at - start : -1;
  }
  // Answers the request in flight `ms` after it left.
  void replyAfter(std::int64_t ms, OrvixFrame f) {
    clock.advance(log.requests.back().at + ms - clock.now());
    reply(std::move(f));
  }
  // Live mode without the lane: a button pressed and dragged to (30, 10), its "down" and
  // "dragMove" sent at once and answered.
  void holdButton() {
    state->press(1, QPointF(10, 10));
    state->motion(1, QPointF(30, 10));
    ASSERT_EQ(untilRequest(), 0);
    ASSERT_EQ(dump(log.requests.back().entries),
              R"([{"kind":"down","x":10,"y":10},{"kind":"dragMove","x":30,"y":10}])");
    replyAfter(1, frame());
  }
  // One paced cycle answered 1 ms after it left with a frame like `shape`.
  void cycle() {
    ASSERT_GE(untilRequest(), 0);
    replyAfter(1, frame());
  }

  timing::ManualClock clock;
  SessionLog log;
  RecordingDesktop desktop;
  RecordingClipboard clipboard;
  std::unique_ptr<OrvixViewerState> state;
  OrvixFrame shape = [] {
    OrvixFrame f;
    f.image = QImage(100, 50, QImage::Format_RGBA8888);
    f.title = QStringLiteral("Terminal");
    f.kind = QStringLiteral("patch");
    f.bytes = 2048;
    f.control = true;
    f.desktop = true;
    return f;
  }();
  std::uint64_t seq = 0;
  int focuses = 0;
};

TEST_F(ViewerStateTest, BackoffDoublesToFourSecondsAndAGoodFrameResetsIt) {
  tick();
  const ViewerError refused = ViewerError::socket(ErrorCode::connection_refused);
  fail(refused);
  EXPECT_EQ(state->link(), Link::reconnecting);
  ASSERT_TRUE(state->errorText());
  EXPECT_EQ(*state->errorText(), connection::connectionError(refused));
  EXPECT_TRUE(state->overlay().shown);
  EXPECT_EQ(state->overlay().text, connection::connectionError(refused));
  EXPECT_EQ(status(), QStringLiteral("重连中"));
  for (std::int64_t wait : {250, 500, 1000, 2000, 4000, 4000}) {
    EXPECT_EQ(untilRequest(), wait);
    fail();
  }
  EXPECT_EQ(untilRequest(), 4000);
  reply(frame());
  EXPECT_EQ(state->link(), Link::live);
  EXPECT_EQ(untilRequest(), 40);
  fail();
  EXPECT_EQ(untilRequest(), 250);
  EXPECT_EQ(log.sessions, 1);  // one client for the life of the screen
}

TEST_F(ViewerStateTest, PacingFollowsTheCycleTime) {
  struct Case {
    bool control;
    std::int64_t took;  // ms from request to reply
    std::int64_t next;  // ms from reply to the next request
  };
  const Case cases[] = {
      {false, 15, 25}, {false, 40, 0}, {false, 70, 0}, {true, 10, 6}, {true, 16, 0}};
  goLive();
  ASSERT_EQ(untilRequest(), 39);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "control " << c.control << ", took " << c.took);
    if (state->control() != c.control) state->toggleControl();
    replyAfter(c.took, frame());
    EXPECT_EQ(untilRequest(), c.next);
  }
}

TEST_F(ViewerStateTest, AClickLeavesAtOnceOnARequestWithoutTheLane) {
  shape.instant = true;
  goControlling();
  EXPECT_EQ(focuses, 1);
  clock.advance(5);  // the paced request would leave 10 ms later
  state->tap(QPointF(10.5, 20.5));
  EXPECT_EQ(untilRequest(), 0);
  EXPECT_EQ(dump(log.requests.back().entries),
            R"([{"kind":"click","x":10,"y":20,"button":"left","count":1}])");
  EXPECT_TRUE(log.sends.empty());
  EXPECT_EQ(status(), QStringLiteral("控制中"));
}

TEST_F(ViewerStateTest, WithTheLaneAClickGoesOverItAndRequestsCarryNoInput) {
  shape.instant = true;
  log.lane = true;
  goControlling();
  clock.advance(5);  // the paced request would leave 10 ms later
  state->tap(QPointF(10, 20));
  EXPECT_TRUE(log.sends.empty());
  std::size_t before = requests();
  tick();  // the lane send runs as a microtask
  ASSERT_EQ(log.sends.size(), 1u);
  EXPECT_EQ(log.sends[0].seq, seq);
  EXPECT_EQ(dump(log.sends[0].entries),
            R"([{"kind":"click","x":10,"y":20,"button":"left","count":1}])");
  // A frame request left at once beside it, carrying nothing.
  ASSERT_EQ(requests(), before + 1);
  EXPECT_TRUE(log.requests.back().entries.empty());
  // The lane confirms while that request is out, whose frame may predate the click's
  // result: the next request leaves at once after it, and then the pace holds again.
  log.sends[0].done(Status{});
  EXPECT_NE(state->statsSummary().indexOf(QStringLiteral("独立输入到远端确认")), -1);
  replyAfter(1, frame());
  EXPECT_EQ(untilRequest(), 0);
  EXPECT_TRUE(log.requests.back().entries.empty());
  replyAfter(1, frame());
  // A confirmation that comes while no request is out starts one at once.
  state->tap(QPointF(60, 20));
  before = requests();
  tick();
  ASSERT_EQ(log.sends.size(), 2u);
  ASSERT_EQ(requests(), before + 1);
  replyAfter(1, frame());
  clock.advance(3);
  log.sends[1].done(Status{});
  EXPECT_EQ(untilRequest(), 0);
  replyAfter(1, frame());
  EXPECT_EQ(untilRequest(), 15);
}

// Input queued behind a lane send still under way keeps the pace (a request leaving now
// could not show it); the send's confirmation starts a request and the next send at once.
TEST_F(ViewerStateTest, InputBehindABusyLaneWaitsForItsConfirmation) {
  shape.instant = true;
  log.lane = true;
  goControlling();
  state->shortcut("a");
  tick();
  ASSERT_EQ(log.sends.size(), 1u);
  replyAfter(1, frame());
  state->shortcut("c");  // waits: one lane send at a time
  EXPECT_TRUE(state->input().pending());
  EXPECT_EQ(untilRequest(), 15);
  replyAfter(1, frame());
  EXPECT_EQ(untilRequest(), 15);
  clock.advance(2);
  log.sends[0].done(Status{});
  const std::size_t before = requests();
  tick();
  ASSERT_EQ(log.sends.size(), 2u);
  EXPECT_EQ(dump(log.sends[1].entries), R"([{"kind":"shortcut","key":"c"}])");
  EXPECT_EQ(requests(), before);  // the paced request is still out
  replyAfter(1, frame());
  EXPECT_EQ(untilRequest(), 0);  // it left before the confirmation: the next at once
}

TEST_F(ViewerStateTest, SideEntriesAndTheCapEachRideAloneOnAFreeRequest) {
  shape.displayModes = modes();
  shape.clipboard = true;
  goControlling();
  state->shortcut("a");
  state->clipboard().request(false, state->clipboard().generation());
  state->setMode(DisplayMode{1280, 720});
  state->setQuality(1080);
  const char* const expected[] = {
      R"([{"kind":"shortcut","key":"a"}])",
      R"([{"kind":"clipRead"}])",
      R"([{"kind":"resolution","width":1280,"height":720}])",
      "[]",
  };
  const int quality[] = {0, 0, 0, 1080};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(untilRequest(), 0);  // each leaves at once
    EXPECT_EQ(dump(log.requests.back().entries), expected[i]);
    EXPECT_EQ(log.requests.back().quality, quality[i]);
    OrvixFrame answer = frame();
    answer.inputOk = true;
    answer.clipText = QStringLiteral("remote text");
    replyAfter(1, std::move(answer));
    if (i == 1) {
      EXPECT_EQ(state->clipboard().receivedText(), QStringLiteral("remote text"));
    }
  }
  ASSERT_TRUE(state->notice());
  EXPECT_EQ(*state->notice(), QStringLiteral("已切换远端系统分辨率"));
  EXPECT_TRUE(state->control());
  EXPECT_EQ(untilRequest(), 15);  // nothing waits any more
}

TEST_F(ViewerStateTest, ACapWaitsWhileInputFlowsAndFramesWithoutModesResetIt) {
  shape.displayModes = modes();
  goControlling();
  state->setQuality(720);
  for (int i = 0; i < 3; ++i) {
    state->shortcut("c");  // input keeps the requests busy
    EXPECT_EQ(untilRequest(), 0);
    EXPECT_EQ(log.requests.back().entries.size(), 1u);
    EXPECT_EQ(log.requests.back().quality, 0);
    replyAfter(1, frame());
  }
  EXPECT_EQ(untilRequest(), 0);  // the cap leaves at once on the first free request
  EXPECT_TRUE(log.requests.back().entries.empty());
  EXPECT_EQ(log.requests.back().quality, 720);
  OrvixFrame plain = frame();
  plain.displayModes.reset();
  reply(std::move(plain));
  EXPECT_EQ(state->wantedQuality(), 0);
  ASSERT_GE(untilRequest(), 0);
  EXPECT_EQ(log.requests.back().quality, 0);
}

TEST_F(ViewerStateTest, ACapChangeKeepsControlThroughANewSizeButDropsQueuedInput) {
  shape.image = QImage(1920, 1080, QImage::Format_RGBA8888);
  shape.displayModes = modes();
  goControlling();
  state->setQuality(720);
  EXPECT_EQ(untilRequest(), 0);
  EXPECT_EQ(log.requests.back().quality, 720);
  state->shortcut("z");  // queued while the capped request is out
  reply(frame(1280, 720));
  EXPECT_TRUE(state->control());
  EXPECT_FALSE(state->input().pending());
}

TEST_F(ViewerStateTest, ControlEndsWhenTheFrameChangesUnderIt) {
  struct Case {
    const char* name;
    bool desktop;
    void (*change)(OrvixFrame&);
    bool stays;
  };
  const Case cases[] = {
      {"same frame", true, [](OrvixFrame&) {}, true},
      {"new size", true, [](OrvixFrame& f) { f.image = QImage(120, 50, QImage::Format_RGBA8888); },
       false},
      {"window title in window scope", false, [](OrvixFrame& f) { f.title = "Other"; }, false},
      {"window title in desktop scope", true, [](OrvixFrame& f) { f.title = "Other"; }, true},
      {"instant flag", true, [](OrvixFrame& f) { f.instant = true; }, false},
      {"control withdrawn", true, [](OrvixFrame& f) { f.control = false; }, false},
      {"input refused", true, [](OrvixFrame& f) { f.inputOk = false; }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    state.reset();
    log = SessionLog{};
    shape.desktop = c.desktop;
    SetUp();
    goLive();
    state->toggleControl();
    ASSERT_TRUE(state->control());
    ASSERT_GE(untilRequest(), 0);
    OrvixFrame next = frame();
    c.change(next);
    const bool refusedInput = next.inputOk == false;
    reply(std::move(next));
    EXPECT_EQ(state->control(), c.stays);
    EXPECT_EQ(state->refused(), refusedInput);
  }
}

TEST_F(ViewerStateTest, PauseSendsTheHeldButtonsUpAndResumeRequestsAtOnce) {
  shape.instant = true;
  goControlling();
  holdButton();

  const std::size_t before = requests();
  state->toggle();
  EXPECT_EQ(state->link(), Link::paused);
  EXPECT_EQ(status(), QStringLiteral("已暂停"));
  ASSERT_EQ(requests(), before + 1);  // at once, before receiving stops
  EXPECT_EQ(dump(log.requests.back().entries), R"([{"kind":"up","x":30,"y":10}])");
  EXPECT_FALSE(state->control());
  reply(frame());  // dropped
  EXPECT_EQ(state->link(), Link::paused);
  EXPECT_EQ(untilRequest(5000), -1);  // nothing more while paused

  state->toggle();
  EXPECT_EQ(state->link(), Link::connecting);
  EXPECT_EQ(status(), QStringLiteral("连接中"));
  EXPECT_EQ(requests(), before + 2);
}

TEST_F(ViewerStateTest, LaneRefusalsEndControlWithTheirText) {
  struct Case {
    ViewerError error;
    const char* text;
  };
  const Case cases[] = {
      {ViewerError::state(ErrorCode::expired_frame),
       "画面已更新，本次输入未执行。请重新启用控制。"},
      {ViewerError::state(ErrorCode::input_busy), "已有键鼠连接在使用，请稍后重新启用控制。"},
      {ViewerError::state(ErrorCode::read_only),
       "当前连接没有控制权，请检查共享端授权和其他查看器。"},
      {ViewerError::state(ErrorCode::input_blocked),
       "远端未能完成输入，请检查桌面是否已解锁、窗口是否需要管理员权限。"},
      {ViewerError::state(ErrorCode::input_rejected),
       "未收到远端输入确认，已暂停控制。请确认远端状态后重新启用。"},
      {ViewerError::timeout(), "未收到远端输入确认，已暂停控制。请确认远端状态后重新启用。"},
  };
  shape.instant = true;
  log.lane = true;
  goLive();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    state->toggleControl();
    ASSERT_TRUE(state->control());
    state->tap(QPointF(5, 5));
    tick();
    ASSERT_FALSE(log.sends.empty());
    ViewerSession::SendDone done = std::move(log.sends.back().done);
    ASSERT_TRUE(done);
    done(c.error);
    EXPECT_FALSE(state->control());
    EXPECT_TRUE(state->refused());
    EXPECT_EQ(status(), QStringLiteral("操作被拒绝"));
    ASSERT_TRUE(state->notice());
    EXPECT_EQ(*state->notice(), QString::fromUtf8(c.text));
    clock.advance(600);  // past the double-click window
  }
  // The footer shows the refusal until control goes on again.
  state->toggleControl();
  EXPECT_EQ(status(), QStringLiteral("控制中"));
  clock.advance(OrvixViewerState::kNoticeMs);
  EXPECT_FALSE(state->notice());
}

TEST_F(ViewerStateTest, LeavingTheApplicationReleasesAndComingBackRestoresControl) {
  shape.instant = true;
  goControlling();
  holdButton();
  const int focused = focuses;

  state->applicationStateChanged(Qt::ApplicationInactive);
  EXPECT_FALSE(state->control());
  ASSERT_FALSE(desktop.keyboard.empty());
  EXPECT_FALSE(desktop.keyboard.back());
  EXPECT_EQ(untilRequest(), 0);
  EXPECT_EQ(dump(log.requests.back().entries), R"([{"kind":"up","x":30,"y":10}])");
  replyAfter(1, frame());
  EXPECT_FALSE(state->control());  // frames while away keep it off

  state->applicationStateChanged(Qt::ApplicationActive);
  EXPECT_TRUE(state->control());
  EXPECT_EQ(focuses, focused + 1);

  // Coming back after a frame withdrew control leaves it off.
  state->applicationStateChanged(Qt::ApplicationHidden);
  ASSERT_GE(untilRequest(), 0);
  OrvixFrame readOnly = frame();
  readOnly.control = false;
  reply(std::move(readOnly));
  state->applicationStateChanged(Qt::ApplicationActive);
  EXPECT_FALSE(state->control());
}

// A hover that the next drain would not send (a whole drag is being held) never starts a
// request early nor keeps the loop from its pace.
TEST_F(ViewerStateTest, AStaleHoverNeverStartsARequest) {
  goControlling();  // whole-drag mode: desktop without instant
  clock.advance(5);
  state->dragStart(QPointF(10, 10));
  for (int i = 0; i < 5; ++i) state->hover(QPointF(20 + i, 10));
  EXPECT_FALSE(state->input().pending());
  EXPECT_EQ(untilRequest(), 10);  // the paced time
  replyAfter(1, frame());
  EXPECT_EQ(untilRequest(), 15);
}

TEST_F(ViewerStateTest, NoPointerInputWithoutAViewSizeOrAFinitePoint) {
  shape.instant = true;
  goControlling();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  state->tap(QPointF(nan, 5));
  state->scroll(QPointF(5, nan), 120);
  state->setView({0, 600}, 1);
  state->tap(QPointF(5, 5));
  state->hover(QPointF(5, 5));
  state->scroll(QPointF(5, 5), 120);
  state->press(1, QPointF(5, 5));
  EXPECT_FALSE(state->input().pending());
  EXPECT_EQ(untilRequest(), 15);
  EXPECT_TRUE(log.requests.back().entries.empty());
}

TEST_F(ViewerStateTest, ZoomAndViewDragsKeepThePanInBounds) {
  shape.image = QImage(1000, 500, QImage::Format_RGBA8888);
  state->setView({1000, 500}, 1);
  goLive();
  state->zoom(2);
  state->dragView(QPointF(600, -300));
  EXPECT_EQ(state->pan(), QPointF(500, -250));
  state->zoom(1);
  EXPECT_EQ(state->pan(), QPointF(250, -125));
  state->zoom(0);
  EXPECT_EQ(state->pan(), QPointF());
  // A new image size centres the picture again.
  state->zoom(2);
  state->dragView(QPointF(100, 0));
  ASSERT_GE(untilRequest(), 0);
  reply(frame(800, 500));
  EXPECT_EQ(state->pan(), QPointF());
}

// What is painted and mapped uses the stored pan clamped to the present view: after a
// zoom step down, and when the view grows, the picture never stands off its limits.
TEST_F(ViewerStateTest, PaintingAndMappingUseThePanClampedToTheView) {
  struct Step {
    const char* what;
    int zoom;     // zoom level after the step
    QSizeF view;  // view after the step
    QPointF pan;  // the clamped pan that is painted and mapped
  };
  const Step steps[] = {
      {"2x dragged to its limit", 2, {1000, 500}, {500, -250}},
      {"2 -> 1 (fits exactly)", 1, {1000, 500}, {0, 0}},
      {"1 -> 2", 2, {1000, 500}, {500, -250}},
      {"the view grows", 2, {1600, 800}, {200, -100}},
      {"the view grows at 1:1", 1, {1600, 800}, {0, 0}},
      {"the view shrinks again at 2x", 2, {1000, 500}, {500, -250}},
  };
  shape.image = QImage(1000, 500, QImage::Format_RGBA8888);
  state->setView({1000, 500}, 1);
  goLive();
  state->zoom(2);
  state->dragView(QPointF(600, -300));
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    if (state->zoomLevel() != s.zoom) state->zoom(s.zoom);
    state->setView(s.view, 1);
    const ViewInputs in = state->viewInputs();
    EXPECT_EQ(in.pan, clampPan(in.image, in.view, in.zoom, state->pan(), in.ratio));
    EXPECT_EQ(in.pan, s.pan);
    // The painter's placement is that of the clamped pan: the picture's top-left corner.
    const std::optional<Placement> at = place(in);
    ASSERT_TRUE(at);
    const QPointF corner((s.view.width() - 1000.0 * s.zoom) / 2 + s.pan.x(),
                         (s.view.height() - 500.0 * s.zoom) / 2 + s.pan.y());
    EXPECT_EQ(at->deviceTarget.topLeft(), corner);
    // The view's centre maps to the image pixel drawn under it.
    const QPointF centre(s.view.width() / 2, s.view.height() / 2);
    const std::optional<QPointF> mapped = mapPoint(in, true, centre);
    ASSERT_TRUE(mapped);
    EXPECT_EQ(*mapped, (centre - corner) / s.zoom);
  }
}

TEST_F(ViewerStateTest, TheFirstImageIsReportedOnceAndStatisticsCountFrames) {
  goLive();
  cycle();
  EXPECT_EQ(desktop.observations, 1);
  EXPECT_NE(state->statsSummary().indexOf(QStringLiteral("最近 2 帧")), -1);
  EXPECT_EQ(topBar(state->barFacts(1000)).title, QStringLiteral("整个桌面"));
}

TEST_F(ViewerStateTest, InputIsAcknowledgedAfterTheConfirmingFrameIsDrawn) {
  shape.instant = true;
  goControlling();
  state->tap(QPointF(1, 1));
  EXPECT_EQ(untilRequest(), 0);
  OrvixFrame answer = frame();
  answer.inputOk = true;
  replyAfter(9, std::move(answer));
  EXPECT_NE(state->statsSummary().indexOf(QStringLiteral("输入确认 0 次")), -1);
  state->framePainted();
  EXPECT_NE(state->statsSummary().indexOf(QStringLiteral("输入确认 1 次")), -1);
}

TEST_F(ViewerStateTest, SoundSwitchesAndFailsWithAMessage) {
  shape.audio = true;
  goLive();
  state->toggleAudio();
  EXPECT_TRUE(state->audioOn());
  state->toggleAudio();
  EXPECT_FALSE(state->audioOn());
  EXPECT_EQ(log.audioStops, 1);
  log.audio = false;
  state->toggleAudio();
  EXPECT_FALSE(state->audioOn());
  ASSERT_TRUE(state->message());
  EXPECT_EQ(*state->message(), QStringLiteral("无法开启远端声音"));
  clock.advance(OrvixViewerState::kMessageMs);
  EXPECT_FALSE(state->message());
  // A failed cycle turns the sound off.
  log.audio = true;
  state->toggleAudio();
  ASSERT_TRUE(state->audioOn());
  ASSERT_EQ(requests(), 2u);  // left while the message showed
  fail();
  EXPECT_FALSE(state->audioOn());
}

TEST_F(ViewerStateTest, TheEndClosesTheSessionAndDropsWhatIsInFlight) {
  goLive();
  ASSERT_GE(untilRequest(), 0);
  state->end();
  EXPECT_TRUE(log.closed);
  ASSERT_FALSE(desktop.keyboard.empty());
  EXPECT_FALSE(desktop.keyboard.back());
  reply(frame());
  EXPECT_EQ(state->shownFrame(), nullptr);
  EXPECT_EQ(untilRequest(5000), -1);
}

TEST_F(ViewerStateTest, FetchedTextIsForgottenAfterTwentySeconds) {
  shape.clipboard = true;
  goControlling();
  state->clipboard().request(false, state->clipboard().generation());
  EXPECT_EQ(untilRequest(), 0);
  OrvixFrame answer = frame();
  answer.inputOk = true;
  answer.clipText = QStringLiteral("hello");
  reply(std::move(answer));
  ASSERT_EQ(state->clipboard().receivedText(), QStringLiteral("hello"));
  ASSERT_GE(untilRequest(), 0);  // left unanswered: the link stays live
  clock.advance(ClipboardExchange::kHoldMs - 16);
  EXPECT_TRUE(state->clipboard().receivedText());
  clock.advance(1);
  EXPECT_FALSE(state->clipboard().receivedText());
}

TEST_F(ViewerStateTest, AHeldDragOverTheLanePacesRequestsAtEightMilliseconds) {
  shape.instant = true;
  log.lane = true;
  goControlling();
  state->press(1, QPointF(10, 10));
  state->motion(1, QPointF(30, 10));
  const std::size_t before = requests();
  tick();
  ASSERT_EQ(log.sends.size(), 1u);
  EXPECT_EQ(dump(log.sends[0].entries),
            R"([{"kind":"down","x":10,"y":10},{"kind":"dragMove","x":30,"y":10}])");
  ASSERT_EQ(requests(), before + 1);  // at once, beside the send
  EXPECT_TRUE(log.requests.back().entries.empty());
  replyAfter(1, frame());
  EXPECT_EQ(untilRequest(), 7);
  state->release(1, QPointF(30, 10));
  log.sends[0].done(Status{});  // the "up" follows over the lane
  tick();
  ASSERT_EQ(log.sends.size(), 2u);
  EXPECT_EQ(dump(log.sends[1].entries), R"([{"kind":"up","x":30,"y":10}])");
  replyAfter(1, frame());
  EXPECT_EQ(untilRequest(), 0);  // the drag confirmed meanwhile: its result at once
  replyAfter(1, frame());
  EXPECT_EQ(untilRequest(), 15);
}

TEST_F(ViewerStateTest, CopyFollowingAsksOnlyWhileAllowedAndSwitchedOn) {
  shape.copyOut = true;
  goLive();
  ASSERT_GE(untilRequest(), 0);
  EXPECT_FALSE(log.requests[0].follow);  // no frame yet
  EXPECT_TRUE(log.requests[1].follow);
  OrvixFrame copied = frame();
  copied.copied = QStringLiteral("abc");
  replyAfter(1, copied);
  EXPECT_EQ(clipboard.writes, std::vector<QString>{QStringLiteral("abc")});
  state->clipboard().toggleReceiveCopies();
  ASSERT_GE(untilRequest(), 0);
  EXPECT_FALSE(log.requests.back().follow);
  replyAfter(1, copied);
  EXPECT_EQ(clipboard.writes.size(), 1u);
}

TEST_F(ViewerStateTest, ClipboardWorkOfAnEndedControlIsDropped) {
  shape.clipboard = true;
  goControlling();
  state->clipboard().request(false, state->clipboard().generation());
  EXPECT_TRUE(state->clipboard().busy());
  EXPECT_EQ(untilRequest(), 0);
  EXPECT_EQ(dump(log.requests.back().entries), R"([{"kind":"clipRead"}])");
  state->toggleControl();  // off while the fetch waits for its answer
  EXPECT_FALSE(state->clipboard().busy());
  OrvixFrame answer = frame();
  answer.inputOk = true;
  answer.clipText = QStringLiteral("secret");
  reply(std::move(answer));
  EXPECT_FALSE(state->clipboard().receivedText());
  EXPECT_FALSE(state->notice());  // dropped without a message
}

}  // namespace
}  // namespace viewer
