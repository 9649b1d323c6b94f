// An AI share of one window of a private Xvfb, driven by the agent library over TLS on
// 127.0.0.1: observations show the window's pixels, actions reach the window only when
// the share lets the AI act, one agent at a time, and the invitation ends with host_stop
// and after 15 minutes (on a virtual clock). Without an accessibility bus the control
// list is empty while pixels, pixel waits and template location still work.
#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "agent/agent.h"
#include "agent/lan.h"
#include "host/ai_atspi.h"
#include "host/ai_share.h"
#include "host/local_share.h"
#include "host/tls_identity.h"
#include "host/x11/display.h"
#include "host/x11/input.h"
#include "host/x11_frame_source.h"
#include "host/xtest_sink.h"
#include "net/buffered_reader.h"
#include "xvfb_server.h"

namespace {

using nlohmann::json;

// The window stands away from the screen's origin on both axes, so a screen position mistaken for
// a window position gives a wrong number. It ends at x 160 and y 110, well inside the 320x240
// screen.
constexpr std::int16_t kLeft = 40;
constexpr std::int16_t kTop = 30;
constexpr std::uint16_t kWidth = 120;
constexpr std::uint16_t kHeight = 80;
// The check mark is not ASCII, so the title comes back right only if UTF-8 is kept from the window
// property through to the observation.
constexpr const char* kTitle = "Formular ✓";

// Values wrap at 256, yet each pixel of the window has a colour of its own: green settles y, since
// 5y stays distinct for y below 80, and red then settles x. A swapped channel, a shifted row or a
// match at the wrong place therefore shows.
std::uint8_t red(std::uint32_t x, std::uint32_t y) { return static_cast<std::uint8_t>(x * 7 + y); }
std::uint8_t green(std::uint32_t, std::uint32_t y) { return static_cast<std::uint8_t>(y * 5); }
std::uint8_t blue(std::uint32_t x, std::uint32_t y) { return static_cast<std::uint8_t>(x ^ y); }

// The window's pixels as an observation holds them.
std::vector<std::uint8_t> patternRgba() {
  // Rows run from top to bottom without padding, four bytes a pixel: 120 * 80 * 4 = 38400 bytes.
  std::vector<std::uint8_t> rgba;
  for (std::uint32_t y = 0; y < kHeight; ++y) {
    for (std::uint32_t x = 0; x < kWidth; ++x) {
      rgba.insert(rgba.end(), {red(x, y), green(x, y), blue(x, y), 255});
    }
  }
  return rgba;
}

// A button and a text field over the window, on the screen.
json formControls() {
  return json::parse(R"([
    {"actions":["invoke"],"enabled":true,"id":"ok","name":"OK","rect":[60,40,40,20],
     "role":"push button","states":[]},
    {"actions":["set_text"],"enabled":true,"id":"name","name":"Name","rect":[60,80,80,20],
     "role":"text","states":["editable"]}
  ])");
}

// Gives the same list at each call, whatever the argument, so the tests that use it need no
// accessibility bus.
class FixedControls final : public host::ControlSource {
 public:
  json controls(std::string_view) override { return formControls(); }
};

// The steady clock, moved on by the test a minute at a time.
struct MinuteClock {
  // Shared with the function that clock() returns, so a later change in the test reaches a server
  // that already holds that function. Atomic, because the server may read it on another thread.
  std::shared_ptr<std::atomic<std::int64_t>> minutes =
      std::make_shared<std::atomic<std::int64_t>>(0);
  host::AiServerOptions::Clock clock() const {
    // The lambda holds its own reference to the counter, which therefore outlives this struct if
    // the server does. Real time keeps running underneath; the counter only adds whole minutes to
    // it.
    return [m = minutes] {
      return std::chrono::steady_clock::now() + std::chrono::minutes(m->load());
    };
  }
};

// Each test gets its own X server, window and input connection. A test calls start() to share the
// window, hands the invitation to connect(), and checks with received() what arrived at the
// window.
class AiShare : public ::testing::Test {
 protected:
  // A failed ASSERT here ends SetUp, and gtest then skips the test body, so the tests can use
  // display and xid without checking them.
  void SetUp() override {
    ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
    auto opened = host::x11::Display::open(server.display());
    ASSERT_TRUE(opened.ok());
    display = std::move(opened.value());
    xcb_connection_t* c = display->connection();
    xid = xcb_generate_id(c);
    // X reads the values in the order of their mask bits: override-redirect first, then the event
    // mask. Override-redirect keeps a window manager from moving or framing the window, and the
    // mask brings presses to this connection for received().
    const std::uint32_t values[] = {1, XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_KEY_PRESS};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, xid, display->root(), kLeft, kTop, kWidth, kHeight,
                      0, XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT,
                      XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
    const std::string title = kTitle;
    // With format 8 the length counts bytes, not characters: the title has 10 characters but 12
    // bytes.
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, xid, display->atom("_NET_WM_NAME"),
                        display->atom("UTF8_STRING"), 8, static_cast<std::uint32_t>(title.size()),
                        title.data());
    // Mapping comes before focus and paint: X refuses the focus to a window that is not viewable,
    // and pixels drawn into an unmapped window are lost.
    xcb_map_window(c, xid);
    // What a window manager does for the window a click lands on.
    xcb_set_input_focus(c, XCB_INPUT_FOCUS_POINTER_ROOT, xid, XCB_CURRENT_TIME);
    paint(0, 0, kWidth, kHeight, std::nullopt);
    // Input goes through a second connection, apart from the one whose event queue received()
    // empties.
    auto inputDisplay = host::x11::Display::open(server.display());
    ASSERT_TRUE(inputDisplay.ok());
    inputDisplay_ = std::move(inputDisplay.value());
    auto input = host::x11::Input::make(*inputDisplay_);
    ASSERT_TRUE(input.ok());
    input_ = std::move(input.value());
    sink_ = std::make_unique<host::XTestSink>(*input_);
    identity_ = host::TlsIdentity::fresh().value();
  }
  void TearDown() override { host::LocalShare::instance().stop(); }

  // Paints the test pattern, or one grey level, into a part of the window.
  void paint(std::uint16_t x, std::uint16_t y, std::uint16_t w, std::uint16_t h,
             std::optional<std::uint8_t> grey) {
    xcb_connection_t* c = display->connection();
    const xcb_gcontext_t gc = xcb_generate_id(c);
    xcb_create_gc(c, gc, xid, 0, nullptr);
    // The X server takes four bytes a pixel here, blue first, and the fourth stays zero. Rows of
    // four-byte pixels need no padding, so the buffer can be sent as it is.
    std::vector<std::uint8_t> bgrx(std::size_t{w} * h * 4);
    for (std::uint32_t yy = 0; yy < h; ++yy) {
      for (std::uint32_t xx = 0; xx < w; ++xx) {
        std::uint8_t* p = &bgrx[(std::size_t{yy} * w + xx) * 4];
        // The pattern is taken at the place in the window, not in the part, so painting a part
        // without a grey level restores what was there.
        p[0] = grey.value_or(blue(x + xx, y + yy));
        p[1] = grey.value_or(green(x + xx, y + yy));
        p[2] = grey.value_or(red(x + xx, y + yy));
      }
    }
    xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, xid, gc, w, h, static_cast<std::int16_t>(x),
                  static_cast<std::int16_t>(y), 0, 24, static_cast<std::uint32_t>(bgrx.size()),
                  bgrx.data());
    xcb_free_gc(c, gc);
    // xcb buffers its requests, so they have to go out before another client can see the new
    // pixels.
    display->sync();
  }

  // Starts the share of the window on 127.0.0.1 and returns its invitation.
  std::string start(bool act, std::unique_ptr<host::ControlSource> controls,
                    host::AiServerOptions::Clock now = nullptr) {
    host::AiShareParts parts;
    parts.source = host::X11FrameSource::window(xid, server.display());
    EXPECT_TRUE(parts.source);
    parts.controls = std::move(controls);
    // Only a plain pointer: the fixture keeps the sink, so the share has to end before the
    // fixture's members do, which TearDown sees to.
    parts.sink = sink_.get();
    parts.identity = identity_;
    parts.now = std::move(now);
    auto share = host::AiShare::make(std::move(parts), 0x7F000001, act);
    EXPECT_TRUE(share.ok());
    // ASSERT cannot be used in a function that returns a value, so failures are recorded by EXPECT
    // and the caller gets an empty invitation.
    if (!share) return {};
    auto uri = host::LocalShare::instance().startAi(std::move(share.value()), false);
    EXPECT_TRUE(uri.ok());
    return uri ? uri.value() : std::string();
  }

  static net::Result<agent::Agent> connect(const std::string& invitation) {
    // The agent reads its invitation as one line, as from standard input; the line feed ends that
    // line.
    net::MemorySource source(invitation + "\n");
    net::BufferedReader reader(source);
    return agent::Agent::from_source("--invite-stdin", reader);
  }

  // What reached the window so far: the places of button presses inside it, and how
  // many keys were pressed.
  struct Received {
    std::vector<std::pair<int, int>> clicks;
    int keys = 0;
  };
  // Empties the event queue, so each call reports just what came since the last one. Calling it
  // and dropping the result resets the counts.
  Received received() {
    Received got;
    display->sync();
    while (xcb_generic_event_t* event = xcb_poll_for_event(display->connection())) {
      // The top bit marks events sent by another client with SendEvent; without the mask such an
      // event would not compare equal to its type.
      const auto type = event->response_type & 0x7F;
      // Button and key events share their layout.
      const auto* e = reinterpret_cast<xcb_button_press_event_t*>(event);
      if (type == XCB_BUTTON_PRESS && e->event == xid)
        got.clicks.emplace_back(e->event_x, e->event_y);
      if (type == XCB_KEY_PRESS && e->event == xid) ++got.keys;
      std::free(event);
    }
    return got;
  }

  // Declared first and so destroyed last, after the connections that use it.
  hosttest::XvfbServer server{"320x240x24"};
  std::unique_ptr<host::x11::Display> display;
  xcb_window_t xid = 0;

 private:
  // The order matters for destruction, which runs backwards: the sink uses the input, and the
  // input uses this connection.
  std::unique_ptr<host::x11::Display> inputDisplay_;
  std::unique_ptr<host::x11::Input> input_;
  std::unique_ptr<host::XTestSink> sink_;
  std::shared_ptr<const host::TlsIdentity> identity_;
};

TEST_F(AiShare, ObservationShowsTheWindowAndItsControls) {
  const std::string uri = start(false, std::make_unique<FixedControls>());
  ASSERT_EQ(uri.rfind("orvix+ai://127.0.0.1:", 0), 0u) << uri;
  auto session = connect(uri);
  ASSERT_TRUE(session.ok()) << session.error().message;
  agent::Agent& agent = session.value();

  const auto first = agent.observe();
  ASSERT_TRUE(first.ok()) << first.error().message;
  EXPECT_EQ(first.value().frame.kind, "full");
  EXPECT_EQ(first.value().frame.pixels, patternRgba());
  EXPECT_EQ(*first.value().frame.window,
            json({{"rect", {kLeft, kTop, kWidth, kHeight}}, {"title", kTitle}, {"xid", xid}}));
  EXPECT_EQ(*first.value().frame.controls, formControls());
  EXPECT_FALSE(first.value().frame_id.empty());

  // A still window: the next frame is "same"; a repainted corner comes as a patch.
  const auto second = agent.observe();
  ASSERT_TRUE(second.ok()) << second.error().message;
  EXPECT_EQ(second.value().frame.kind, "same");
  // An unchanged picture still gets a fresh frame id, which an action needs.
  EXPECT_NE(second.value().frame_id, first.value().frame_id);
  paint(0, 0, 16, 16, 200);
  const auto third = agent.observe();
  ASSERT_TRUE(third.ok()) << third.error().message;
  EXPECT_EQ(third.value().frame.kind, "patch");
  // The first byte is the red of the patch's first pixel. The pattern has red 0 at the corner, so
  // 200 can only come from the repaint.
  EXPECT_EQ(third.value().frame.pixels.data()[0], 200);

  const auto snapshot = agent.observe_controls();
  ASSERT_TRUE(snapshot.ok()) << snapshot.error().message;
  EXPECT_EQ(snapshot.value()["ok"], true) << snapshot.value().dump();
  EXPECT_EQ(snapshot.value()["controls"], formControls());
  EXPECT_EQ(snapshot.value()["window"]["xid"], xid);
}

TEST_F(AiShare, ActionsReachTheWindowOnlyWhenTheShareLetsTheAiAct) {
  for (const bool act : {true, false}) {
    SCOPED_TRACE(act ? "acting" : "read only");
    auto session = connect(start(act, std::make_unique<FixedControls>()));
    ASSERT_TRUE(session.ok()) << session.error().message;
    agent::Agent& agent = session.value();
    received();

    auto seen = agent.observe();
    ASSERT_TRUE(seen.ok()) << seen.error().message;
    const auto clicked = agent.act(seen.value().frame_id, "ok", "invoke", std::nullopt);
    ASSERT_TRUE(clicked.ok()) << clicked.error().message;
    // An action uses up its frame id, so the next action needs a new observation first.
    seen = agent.observe();
    ASSERT_TRUE(seen.ok()) << seen.error().message;
    const auto typed = agent.act(seen.value().frame_id, "name", "set_text", "hi");
    ASSERT_TRUE(typed.ok()) << typed.error().message;

    if (act) {
      EXPECT_EQ(clicked.value(), json({{"ok", true}}));
      EXPECT_EQ(typed.value(), json({{"ok", true}}));
      // The button's centre, then the field's, inside the window; Ctrl, a, h and i.
      const Received got = received();
      // The button's centre on the screen is (80,50), less the window's corner (40,30) gives
      // (40,20). The field's is (100,90), which gives (60,60).
      EXPECT_EQ(got.clicks, (std::vector<std::pair<int, int>>{{40, 20}, {60, 60}}));
      // The window asked for presses only, so key releases add nothing to the count.
      EXPECT_EQ(got.keys, 4);
    } else {
      // A refusal is a reply with "ok" false, not a failed call, which is why clicked.ok() holds
      // in both rounds.
      EXPECT_EQ(clicked.value(), json({{"error", "read_only"}, {"ok", false}}));
      EXPECT_EQ(typed.value(), json({{"error", "read_only"}, {"ok", false}}));
      const Received got = received();
      EXPECT_TRUE(got.clicks.empty());
      EXPECT_EQ(got.keys, 0);
    }
    // The frame id was used up by the action, and a request outside the session's scope
    // is refused by the host as well.
    const auto again = agent.command(
        {{"frame", seen.value().frame_id}, {"id", "ok"}, {"op", "invoke"}, {"value", nullptr}});
    ASSERT_TRUE(again.ok());
    // The read-only round expects this error too, not "read_only": a refused action also uses up
    // its frame id.
    EXPECT_EQ(again.value()["error"], "expired_frame");
  }
}

TEST_F(AiShare, OneAgentAtATime) {
  const std::string uri = start(false, std::make_unique<FixedControls>());
  auto first = connect(uri);
  ASSERT_TRUE(first.ok()) << first.error().message;
  ASSERT_TRUE(first.value().observe().ok());

  auto second = connect(uri);
  ASSERT_TRUE(second.ok()) << second.error().message;
  // Connecting a second agent succeeds; it is the first request that is refused, with the reason
  // as its message.
  const auto refused = second.value().observe();
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().message, "busy");
  EXPECT_TRUE(first.value().observe().ok());

  // Once the first agent has gone, the invitation takes the next one.
  first = connect("not an invitation");
  // The assignment above drops the first agent. The host learns of it in its own time, so the loop
  // tries up to 50 times, 20 ms apart.
  bool admitted = false;
  for (int i = 0; i < 50 && !admitted; ++i) {
    auto third = connect(uri);
    ASSERT_TRUE(third.ok());
    admitted = third.value().observe().ok();
    if (!admitted) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_TRUE(admitted);
}

TEST_F(AiShare, InvitationEndsWithHostStopAndWithItsWindow) {
  const std::string uri = start(false, std::make_unique<FixedControls>());
  auto session = connect(uri);
  ASSERT_TRUE(session.ok());
  ASSERT_TRUE(session.value().observe().ok());
  EXPECT_TRUE(host::LocalShare::instance().active());

  host::LocalShare::instance().stop();
  EXPECT_FALSE(host::LocalShare::instance().active());
  EXPECT_FALSE(session.value().observe().ok());
  EXPECT_FALSE(connect(uri).ok());

  // A share whose window is gone ends when the displays change.
  start(false, std::make_unique<FixedControls>());
  host::LocalShare::instance().displayChanged();
  EXPECT_TRUE(host::LocalShare::instance().active());
  xcb_destroy_window(display->connection(), xid);
  // The window has to be gone on the X server before displayChanged() looks for it.
  display->sync();
  host::LocalShare::instance().displayChanged();
  EXPECT_FALSE(host::LocalShare::instance().active());
}

TEST_F(AiShare, InvitationExpiresAfterFifteenMinutes) {
  const MinuteClock clock;
  const std::string uri = start(false, std::make_unique<FixedControls>(), clock.clock());
  auto session = connect(uri);
  ASSERT_TRUE(session.ok());
  *clock.minutes = 14;
  // Fourteen minutes plus the real time since the start is still under the limit.
  ASSERT_TRUE(session.value().observe().ok());
  EXPECT_TRUE(host::LocalShare::instance().active());

  *clock.minutes = 15;
  // The real time since the start comes on top of the fifteen minutes, so the limit is reached
  // however fast the test runs.
  const auto late = session.value().observe();
  ASSERT_FALSE(late.ok());
  EXPECT_EQ(late.error().message, "invitation_expired");
  EXPECT_FALSE(host::LocalShare::instance().active());
  auto again = connect(uri);
  // Unlike after stop(), connecting still works here, so a late agent can be told why it is
  // refused.
  ASSERT_TRUE(again.ok());
  const auto refused = again.value().observe();
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().message, "invitation_expired");
}

TEST_F(AiShare, WithoutAnAccessibilityBusPixelsStillServe) {
  // This comes before forWindow() so that it finds no bus through these variables. They stay unset
  // for the rest of the process.
  for (const char* name : {"DBUS_SESSION_BUS_ADDRESS", "AT_SPI_BUS_ADDRESS"}) ::unsetenv(name);
  auto tree = host::AtspiControls::forWindow(xid, server.display());
  ASSERT_TRUE(tree);
  EXPECT_FALSE(tree->hasBus());
  auto session = connect(start(true, std::move(tree)));
  ASSERT_TRUE(session.ok());
  agent::Agent& agent = session.value();

  const auto seen = agent.observe();
  ASSERT_TRUE(seen.ok()) << seen.error().message;
  EXPECT_EQ(*seen.value().frame.controls, json::array());
  EXPECT_EQ(seen.value().frame.pixels, patternRgba());

  // The template is a 24x24 piece of the base frame itself, and no two pixels of the pattern are
  // alike, so it can match only where it was cut out.
  const auto found =
      agent.locate({{"base", seen.value().frame.seq}, {"template", {30u, 20u, 24u, 24u}}});
  ASSERT_TRUE(found.ok()) << found.error().message;
  EXPECT_EQ(found.value()["rect"], json({30, 20, 24, 24})) << found.value().dump();

  // The delay lets the wait below begin before the pixels change. The repaint covers 20 * 20 = 400
  // pixels, above the minimum of 100, and comes long before the 3 second timeout.
  std::thread repaint([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    paint(60, 40, 20, 20, 0);
  });
  const auto changed = agent.wait_change({{"min_pixels", 100u}, {"timeout_ms", 3000u}});
  // Joined before the assertions, because a failing ASSERT returns at once and destroying a thread
  // that is still joinable ends the process.
  repaint.join();
  ASSERT_TRUE(changed.ok()) << changed.error().message;
  EXPECT_EQ(changed.value()["ok"], true) << changed.value().dump();
}

}  // namespace
