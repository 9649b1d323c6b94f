// The viewer screen's widget, offscreen: against the synthetic sharing host over plain TCP
// and TLS its image area shows the host's picture pixel for pixel at 1:1; over TLS a click
// and a key press reach the host as input entries at the mapped remote pixel (plain TCP
// is view only); the footer and
// the bar choose their items by width; full screen follows the desktop program's flag.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPaintEvent>
#include <QRegion>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/net/test_hosts.h"
#include "app/viewer/image_bytes.h"
#include "app/viewer/live_waits.h"
#include "app/viewer/ui/orvix_viewer.h"
#include "app/viewer/viewer_state.h"
#include "standin/share_host.h"

namespace {

using namespace std::chrono_literals;
using standin::ShareChannel;
using standin::ShareHost;
using viewer::Link;
using viewer::OrvixViewer;
using viewer::detail::OrvixViewerState;

using testhost::anyHolds;
using testhost::spinUntil;

// The visible button of `parent` whose text is `text` (what accessibility reads).
QToolButton* buttonNamed(QWidget* parent, const QString& text) {
  for (QToolButton* button : parent->findChildren<QToolButton*>())
    if (button->text() == text && button->isVisibleTo(parent)) return button;
  return nullptr;
}

std::vector<QString> visibleTexts(QWidget* parent) {
  std::vector<QString> texts;
  for (QLabel* label : parent->findChildren<QLabel*>())
    if (label->isVisibleTo(parent)) texts.push_back(label->text());
  for (QToolButton* button : parent->findChildren<QToolButton*>())
    if (button->isVisibleTo(parent)) texts.push_back(button->text());
  return texts;
}

bool holds(const std::vector<QString>& texts, const QString& text) {
  return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// Records the regions of the paint events a widget gets.
class PaintSpy final : public QObject {
 public:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint)
      regions.push_back(static_cast<QPaintEvent*>(event)->region());
    return false;
  }
  std::vector<QRegion> regions;
};

// A viewer screen on the real client and clock, connected to `endpoint`.
std::unique_ptr<OrvixViewer> liveScreen(const std::string& endpoint) {
  viewer::TransportSettings settings;
  settings.timeout = 3000ms;
  settings.laneTimeout = 1000ms;
  connection::setEndpoint(QString::fromStdString(endpoint));
  auto screen = std::make_unique<OrvixViewer>(
      std::make_unique<OrvixViewerState>(timing::qtClock(), viewer::orvixSessions(settings)));
  screen->resize(400, 300);
  screen->show();
  screen->state().start();
  return screen;
}

class ViewerWidgetLive : public testing::Test {
 protected:
  void SetUp() override {
    ::setenv("ORVIX_LIB", ORVIX_WEB_PATH, 1);
    host_ = ShareHost::start({.width = 96, .height = 64});
    ASSERT_TRUE(host_);
    host_->set_side_data({{"control", true}, {"desktop", true}, {"instant", true}});
  }
  void TearDown() override {
    for (const std::string& v : host_->violations()) ADD_FAILURE() << v;
  }

  std::unique_ptr<ShareHost> host_;
};

TEST_F(ViewerWidgetLive, ShowsTheHostPictureAndSendsAClickAndAKeyAtTheMappedPixel) {
  struct Case {
    const char* name;
    ShareChannel channel;
    std::uint32_t seed;  // of the small change
  };
  for (const Case& c :
       {Case{"plain TCP", ShareChannel::loopback, 5}, Case{"TLS", ShareChannel::tls, 6}}) {
    SCOPED_TRACE(c.name);
    const std::unique_ptr<OrvixViewer> screen = liveScreen(
        c.channel == ShareChannel::tls ? host_->tls_endpoint() : host_->loopback_endpoint());
    OrvixViewerState& state = screen->state();
    QWidget* area = screen->imageArea();
    ASSERT_TRUE(spinUntil([&] { return state.link() == Link::live && !state.image().isNull(); }));

    // F2 (not a remote key while control is off): 1:1.
    QTest::keyClick(area, Qt::Key_F2);
    ASSERT_EQ(state.zoomLevel(), viewer::kZoomOne);
    const viewer::ViewInputs in = state.viewInputs();
    ASSERT_EQ(in.ratio, area->devicePixelRatioF());
    const std::optional<viewer::Placement> at = viewer::place(in);
    ASSERT_TRUE(at);
    ASSERT_EQ(at->deviceTarget.size(), QSizeF(96, 64));

    const int left = static_cast<int>(at->deviceTarget.left());
    const int top = static_cast<int>(at->deviceTarget.top());
    // Pixels of the image rectangle that differ from the host's picture.
    const auto wrongPixels = [&] {
      const QImage shot = area->grab().toImage().convertToFormat(QImage::Format_RGBA8888);
      const std::vector<std::uint8_t> rgba = host_->picture().rgba();
      int wrong = 0;
      for (int y = 0; y < 64; ++y) {
        const std::uint8_t* row = shot.constScanLine(top + y) + static_cast<std::size_t>(left) * 4;
        for (int x = 0; x < 96; ++x)
          for (int k = 0; k < 3; ++k)
            if (row[x * 4 + k] != rgba[static_cast<std::size_t>((y * 96 + x) * 4 + k)]) ++wrong;
      }
      return wrong;
    };
    EXPECT_EQ(wrongPixels(), 0);

    // The control button, found by its visible text.
    // A small change on the host repaints only its part of the area at 1:1.
    testhost::spin(50ms);  // paints still due for the zoom
    PaintSpy spy;
    area->installEventFilter(&spy);
    host_->scribble(standin::Rect{20, 10, 8, 6}, c.seed);
    ASSERT_TRUE(spinUntil([&] {
      const std::vector<std::uint8_t> rgba = host_->picture().rgba();
      return testhost::rgbaBytes(state.image()) == rgba;
    }));
    testhost::spin(50ms);
    area->removeEventFilter(&spy);
    const QRect damaged =
        viewer::viewRectOf(state.viewInputs(), QRect(20, 10, 8, 6)).toAlignedRect();
    EXPECT_FALSE(spy.regions.empty());
    for (const QRegion& region : spy.regions) EXPECT_TRUE(damaged.contains(region.boundingRect()));
    EXPECT_EQ(wrongPixels(), 0);

    if (c.channel == ShareChannel::loopback) {
      // Plain TCP never carries control: the bar says read-only and has no control button.
      EXPECT_TRUE(holds(visibleTexts(screen->topBar()), QStringLiteral("只读")));
      EXPECT_EQ(buttonNamed(screen->topBar(), QStringLiteral("控制")), nullptr);
      continue;
    }
    QToolButton* control = buttonNamed(screen->topBar(), QStringLiteral("控制"));
    ASSERT_NE(control, nullptr);
    control->click();
    ASSERT_TRUE(state.control());

    const QPoint click(static_cast<int>(at->target.left()) + 30,
                       static_cast<int>(at->target.top()) + 20);
    const std::optional<QPointF> remote = viewer::mapPoint(state.viewInputs(), true, click);
    ASSERT_TRUE(remote);
    QTest::mouseClick(area, Qt::LeftButton, {}, click);
    const std::string entry =
        "{\"kind\":\"click\",\"x\":" + std::to_string(static_cast<int>(std::floor(remote->x()))) +
        ",\"y\":" + std::to_string(static_cast<int>(std::floor(remote->y())));
    EXPECT_TRUE(spinUntil([&] { return anyHolds(host_->requests(c.channel), entry); })) << entry;

    QTest::keyClick(area, Qt::Key_A);
    EXPECT_TRUE(spinUntil(
        [&] { return anyHolds(host_->requests(c.channel), R"({"kind":"text","text":"a")"); }));
  }
}

TEST_F(ViewerWidgetLive, FooterAndBarChooseTheirItemsByWidth) {
  const std::unique_ptr<OrvixViewer> screen = liveScreen(host_->tls_endpoint());
  OrvixViewerState& state = screen->state();
  ASSERT_TRUE(spinUntil([&] { return state.link() == Link::live && !state.image().isNull(); }));
  const QString size = QStringLiteral("96 × 64");

  // No events run between a resize and the reading: the frame on screen stays the same.
  screen->resize(1000, 300);
  const QString seq = QStringLiteral("    #%1").arg(state.shownFrame()->seq);
  std::vector<QString> footer = visibleTexts(screen->footer());
  EXPECT_TRUE(holds(footer, size));
  EXPECT_TRUE(holds(footer, seq));
  EXPECT_TRUE(holds(visibleTexts(screen->topBar()), QStringLiteral("启用控制")));
  // The zoom buttons read their label alone; the key name is drawn beside it.
  EXPECT_TRUE(holds(visibleTexts(screen->topBar()), QStringLiteral("适应")));

  screen->resize(450, 300);
  footer = visibleTexts(screen->footer());
  EXPECT_TRUE(holds(footer, size));
  EXPECT_FALSE(holds(footer, seq));  // shown only above 620
  for (const QString& text : footer)
    EXPECT_FALSE(text.endsWith(QStringLiteral("    ")) && text.contains(QStringLiteral("画面")))
        << text.toStdString();  // the frame kind only above 490
  const std::vector<QString> bar = visibleTexts(screen->topBar());
  EXPECT_TRUE(holds(bar, QStringLiteral("控制")));
  EXPECT_FALSE(holds(bar, QStringLiteral("Velmora")));
}

// What assistive technology reads of the footer's texts is the text without the spaces
// that lay the row out; the visible texts keep them.
TEST_F(ViewerWidgetLive, FooterNamesCarryNoLayoutPadding) {
  const std::unique_ptr<OrvixViewer> screen = liveScreen(host_->tls_endpoint());
  OrvixViewerState& state = screen->state();
  ASSERT_TRUE(spinUntil([&] { return state.link() == Link::live && !state.image().isNull(); }));
  screen->resize(1000, 300);
  QCoreApplication::processEvents();
  std::vector<QString> names;
  for (QLabel* label : screen->footer()->findChildren<QLabel*>()) {
    if (!label->isVisibleTo(screen->footer()) || label->text().isEmpty()) continue;
    const QString name = QAccessible::queryAccessibleInterface(label)->text(QAccessible::Name);
    EXPECT_EQ(name.toStdString(), name.trimmed().toStdString());
    EXPECT_FALSE(name.isEmpty()) << label->text().toStdString();
    names.push_back(name);
  }
  const QString seq = QStringLiteral("#%1").arg(state.shownFrame()->seq);
  EXPECT_TRUE(holds(names, seq)) << "the frame number's label reads " << seq.toStdString();
  EXPECT_TRUE(std::any_of(names.begin(), names.end(),
                          [](const QString& n) { return n.endsWith(QStringLiteral(" 个控件")); }));
}

// A window that records the context-menu events reaching it, where the program's main
// window would open its own menu.
class MenuRecorder final : public QWidget {
 public:
  int menus = 0;

 protected:
  void contextMenuEvent(QContextMenuEvent* event) override {
    ++menus;
    event->accept();
  }
};

// A secondary tap on the picture with control on is one remote right click in every input
// mode, and never a menu of the window around the viewer (the press and the release both
// come through the window system, as a user's do).
TEST_F(ViewerWidgetLive, ARightClickIsARemoteRightClickInEveryModeAndNeverAMenu) {
  struct Mode {
    const char* name;
    nlohmann::json side;
    ShareChannel channel;  // where the click travels
  };
  const Mode modes[] = {
      {"window scope", {{"control", true}, {"desktop", false}}, ShareChannel::tls},
      {"whole drag", {{"control", true}, {"desktop", true}}, ShareChannel::tls},
      {"live over the lane", host_->lane_grant(), ShareChannel::lane},
  };
  for (const Mode& m : modes) {
    SCOPED_TRACE(m.name);
    host_->set_side_data(m.side);
    const std::size_t before = host_->requests(m.channel).size();
    viewer::TransportSettings settings;
    settings.timeout = 3000ms;
    settings.laneTimeout = 1000ms;
    connection::setEndpoint(QString::fromStdString(host_->tls_endpoint()));
    MenuRecorder window;
    auto* screen = new OrvixViewer(
        std::make_unique<OrvixViewerState>(timing::qtClock(), viewer::orvixSessions(settings)),
        viewer::noDesktopCalls(), &window);
    (new QVBoxLayout(&window))->addWidget(screen);
    window.resize(900, 500);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    OrvixViewerState& state = screen->state();
    state.start();
    ASSERT_TRUE(spinUntil([&] { return state.link() == Link::live && !state.image().isNull(); }));
    QToolButton* control = buttonNamed(screen->topBar(), QStringLiteral("启用控制"));
    ASSERT_NE(control, nullptr);
    control->click();
    ASSERT_TRUE(state.control());

    QWidget* area = screen->imageArea();
    const std::optional<viewer::Placement> at = viewer::place(state.viewInputs());
    ASSERT_TRUE(at);
    const QPoint tap = at->target.center().toPoint();
    const std::optional<QPointF> remote = viewer::mapPoint(state.viewInputs(), true, tap);
    ASSERT_TRUE(remote);
    QTest::mouseClick(window.windowHandle(), Qt::RightButton, {}, area->mapTo(&window, tap));
    const std::string entry =
        "{\"kind\":\"click\",\"x\":" + std::to_string(static_cast<int>(std::floor(remote->x()))) +
        ",\"y\":" + std::to_string(static_cast<int>(std::floor(remote->y()))) +
        ",\"button\":\"right\",\"count\":1}";
    const auto rightClicks = [&] {
      const std::vector<std::string> all = host_->requests(m.channel);
      int n = 0;
      for (std::size_t i = before; i < all.size(); ++i)
        if (all[i].find("\"button\":\"right\"") != std::string::npos) ++n;
      return n;
    };
    EXPECT_TRUE(spinUntil([&] { return rightClicks() > 0; })) << entry;
    EXPECT_TRUE(anyHolds(host_->requests(m.channel), entry)) << entry;
    testhost::spin(100ms);  // nothing more follows
    EXPECT_EQ(rightClicks(), 1);
    EXPECT_EQ(window.menus, 0);
    EXPECT_TRUE(state.control());
    // With control off the secondary button sends nothing and still opens no menu.
    state.toggleControl();
    QTest::mouseClick(window.windowHandle(), Qt::RightButton, {}, area->mapTo(&window, tap));
    testhost::spin(100ms);
    EXPECT_EQ(rightClicks(), 1);
    EXPECT_EQ(window.menus, 0);
  }
}

class FullscreenCalls final : public viewer::DesktopCalls {
 public:
  bool canFullscreen() const override { return true; }
  bool fullscreen() const override { return on; }
  void toggleFullscreen() override {
    ++toggles;
    on = !on;
  }
  bool on = false;
  int toggles = 0;
};

TEST(ViewerWidget, FullScreenFollowsTheDesktopFlagAndKeepsTheKeyboardFocus) {
  FullscreenCalls calls;
  QWidget window;
  auto* screen = new OrvixViewer(
      std::make_unique<OrvixViewerState>(timing::qtClock(), viewer::orvixSessions(),
                                         viewer::detail::ViewerHooks{.desktop = &calls}),
      calls, &window);
  auto* elsewhere = new QToolButton(&window);  // a control of the window outside the screen
  elsewhere->setFocusPolicy(Qt::StrongFocus);
  window.resize(900, 500);
  window.show();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  EXPECT_FALSE(screen->fullscreen());
  EXPECT_TRUE(screen->topBar()->isVisible());
  EXPECT_EQ(QApplication::focusWidget(), screen->imageArea()) << "focused once shown";

  // The window's own state is not the screen's: only the flag lays it out.
  window.setWindowState(Qt::WindowFullScreen);
  EXPECT_FALSE(screen->fullscreen());
  EXPECT_TRUE(screen->footer()->isVisible());
  window.setWindowState(Qt::WindowNoState);

  // F11 from wherever the focus is in the screen asks the desktop program; the flag's
  // change lays the screen out and gives the image area the focus back, each way.
  for (const bool on : {true, false}) {
    elsewhere->setFocus();
    QTest::keyClick(screen->topBar(), Qt::Key_F11);
    EXPECT_EQ(calls.on, on);
    screen->followFullscreen();
    EXPECT_EQ(screen->fullscreen(), on);
    EXPECT_EQ(screen->topBar()->isVisible(), !on);
    EXPECT_EQ(screen->footer()->isVisible(), !on);
    EXPECT_TRUE(screen->imageArea()->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), screen->imageArea());
  }
  EXPECT_EQ(calls.toggles, 2);

  // Focus that went elsewhere comes back when the window is activated again.
  elsewhere->setFocus();
  QEvent activate(QEvent::WindowActivate);
  QApplication::sendEvent(&window, &activate);
  EXPECT_EQ(QApplication::focusWidget(), screen->imageArea());
}

}  // namespace
