// The X11 layer against a private Xvfb: windows and titles, monitors, pictures through
// shared memory and plain requests, synthetic input and the cursor shape.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <xcb/xcb.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "host/addresses.h"
#include "host/input_replay.h"
#include "host/x11/capture.h"
#include "host/x11/cursor.h"
#include "host/x11/display.h"
#include "host/x11/input.h"
#include "host/x11/monitors.h"
#include "host/x11/stop_key.h"
#include "host/x11/windows.h"
#include "host/x11_frame_source.h"
#include "host/xtest_sink.h"
#include "recording_sink.h"
#include "test_keymap.h"
#include "xvfb_display.h"
#include "xvfb_server.h"

namespace {

using host::x11::Area;
using host::x11::Display;
using host::x11::X11Error;

// The test pattern's RGB value at (x, y).
std::uint8_t red(std::uint32_t x, std::uint32_t y) { return static_cast<std::uint8_t>(x * 7 + y); }
// Sums are cut to eight bits. Pixel (10, 20) is red 90, green 100, blue 30; at (99, 79) red is
// 772, which wraps to 4. Each channel has its own formula, so mixed up channels or rows show.
std::uint8_t green(std::uint32_t, std::uint32_t y) { return static_cast<std::uint8_t>(y * 5); }
std::uint8_t blue(std::uint32_t x, std::uint32_t y) { return static_cast<std::uint8_t>(x ^ y); }

// GoogleTest builds a new fixture for each test, so each one has its own server and starts with no
// windows, focus or properties left from another. The helpers work on the fixture's connection,
// which is also where the events of their windows arrive.
class X11 : public hosttest::XvfbDisplayTest {
 protected:
  // A mapped top-level window at (x, y) showing the test pattern, with a UTF-8 title.
  xcb_window_t window(std::int16_t x, std::int16_t y, std::uint16_t w, std::uint16_t h,
                      const std::string& title, bool map = true) {
    xcb_connection_t* c = display->connection();
    const xcb_window_t id = xcb_generate_id(c);
    // X reads the values in the order of the mask bits, lowest first: override-redirect, then the
    // event mask. The chosen events are the ones received() can later find.
    const std::uint32_t values[] = {
        1, XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_KEY_PRESS};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, id, display->root(), x, y, w, h, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT,
                      XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
    // The title goes out as raw bytes with its byte length and X does not check it, which lets a
    // test set a title that is not valid UTF-8.
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, display->atom("_NET_WM_NAME"),
                        display->atom("UTF8_STRING"), 8, static_cast<std::uint32_t>(title.size()),
                        title.data());
    // An unmapped window is not painted, since X would discard the drawing.
    if (map) {
      xcb_map_window(c, id);
      paint(id, w, h);
    }
    // The round trip makes the window, its title and its pixels present at the server before
    // another connection asks for them.
    display->sync();
    return id;
  }

  // Draws the pattern with (0, 0) at the window's own corner, so a picture of the window can be
  // checked without knowing where it stands. The window must be mapped.
  void paint(xcb_window_t id, std::uint16_t w, std::uint16_t h) {
    xcb_connection_t* c = display->connection();
    const xcb_gcontext_t gc = xcb_generate_id(c);
    xcb_create_gc(c, gc, id, 0, nullptr);
    std::vector<std::uint8_t> bgrx(std::size_t{w} * h * 4);
    for (std::uint32_t yy = 0; yy < h; ++yy) {
      for (std::uint32_t xx = 0; xx < w; ++xx) {
        // Bytes go in as blue, green, red; the fourth is unused at depth 24 and stays zero.
        std::uint8_t* p = &bgrx[(std::size_t{yy} * w + xx) * 4];
        p[0] = blue(xx, yy);
        p[1] = green(xx, yy);
        p[2] = red(xx, yy);
      }
    }
    xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, id, gc, w, h, 0, 0, 0, 24,
                  static_cast<std::uint32_t>(bgrx.size()), bgrx.data());
    xcb_free_gc(c, gc);
  }

  // Expects tightly packed rows that begin at the window's top left corner. The caller makes sure
  // that rgb holds at least w * h * 3 bytes.
  bool showsPattern(const std::vector<std::uint8_t>& rgb, std::uint32_t w, std::uint32_t h) {
    for (std::uint32_t yy = 0; yy < h; ++yy) {
      for (std::uint32_t xx = 0; xx < w; ++xx) {
        const std::uint8_t* p = &rgb[(std::size_t{yy} * w + xx) * 3];
        if (p[0] != red(xx, yy) || p[1] != green(xx, yy) || p[2] != blue(xx, yy)) return false;
      }
    }
    return true;
  }

  // The next event of `type` within the events already queued after a round trip.
  bool received(std::uint8_t type) {
    // Flushes the requests and waits for an answer, so events they caused before it are in the
    // queue by the time it is polled.
    display->sync();
    // Events ahead of the match are dropped and those behind it stay queued for the next call.
    // Without a match the queue ends up empty, which is how the tests clear it.
    while (xcb_generic_event_t* event = xcb_poll_for_event(display->connection())) {
      // The top bit marks events sent by another client with SendEvent; it is masked off so the
      // type alone is compared.
      const bool match = (event->response_type & 0x7F) == type;
      // xcb hands over each event as malloc'ed memory that the caller must free.
      std::free(event);
      if (match) return true;
    }
    return false;
  }
};

TEST(X11Display, UnreachableServerIsAnError) {
  auto opened = Display::open(":65001");
  ASSERT_FALSE(opened.ok());
  EXPECT_EQ(opened.error(), X11Error::no_display);
}

TEST_F(X11, ListsWindowsWithTitlesAndWhetherTheyFit) {
  const xcb_window_t shown = window(20, 30, 100, 80, "Fenster ✓ 窗口");
  const xcb_window_t hidden = window(0, 0, 50, 50, "hidden", false);
  // Mapped like the first window, so its width of 3841 is what must make fits() false.
  const xcb_window_t huge = window(0, 0, 3841, 10, "huge");
  const xcb_window_t broken = window(0, 0, 10, 10, "ok\xFF\xC3(\xE4\xB8");

  auto listed = host::x11::listWindows(*display);
  ASSERT_TRUE(listed.ok());
  // Counts the windows found. Without it the loop would pass with no checks at all if the list
  // were empty.
  int seen = 0;
  for (const auto& w : listed.value()) {
    if (w.xid == shown) {
      ++seen;
      EXPECT_EQ(w.title, "Fenster ✓ 窗口");
      EXPECT_EQ(w.x, 20);
      EXPECT_EQ(w.y, 30);
      EXPECT_EQ(w.width, 100u);
      EXPECT_EQ(w.height, 80u);
      EXPECT_TRUE(w.fits());
    } else if (w.xid == hidden) {
      ++seen;
      EXPECT_FALSE(w.mapped);
      EXPECT_FALSE(w.fits());
    } else if (w.xid == broken) {
      ++seen;
      // Each stray byte becomes one U+FFFD: FF, then C3 without its continuation, then E4 and B8
      // separately because their third byte is missing. The '(' after C3 is kept.
      EXPECT_EQ(w.title, "ok\uFFFD\uFFFD(\uFFFD\uFFFD");
    } else if (w.xid == huge) {
      ++seen;
      EXPECT_TRUE(w.mapped);
      EXPECT_FALSE(w.fits());
    }
  }
  EXPECT_EQ(seen, 4);

  // A window manager's client list takes precedence over the window tree.
  const xcb_window_t only[] = {shown};
  xcb_change_property(display->connection(), XCB_PROP_MODE_REPLACE, display->root(),
                      display->atom("_NET_CLIENT_LIST"), XCB_ATOM_WINDOW, 32, 1, only);
  display->sync();
  listed = host::x11::listWindows(*display);
  ASSERT_TRUE(listed.ok());
  ASSERT_EQ(listed->size(), 1u);
  EXPECT_EQ(listed->front().xid, shown);

  // A window id can outlive its window. Asking for the destroyed one must give an error and not an
  // empty description.
  xcb_destroy_window(display->connection(), hidden);
  display->sync();
  EXPECT_EQ(host::x11::describeWindow(*display, hidden).error(), X11Error::window_gone);
}

TEST_F(X11, OneMonitorCoveringTheScreen) {
  auto monitors = host::x11::listMonitors(*display);
  ASSERT_TRUE(monitors.ok());
  ASSERT_EQ(monitors->size(), 1u);
  const auto& m = monitors->front();
  EXPECT_TRUE(m.primary);
  // The size is that of the fixture's default screen, 640x480x24.
  EXPECT_EQ(m.width, 640u);
  EXPECT_EQ(m.height, 480u);
  EXPECT_EQ(m.x, 0);
  EXPECT_EQ(m.y, 0);
}

TEST_F(X11, CapturesThePixelsThroughSharedMemoryAndPlainRequests) {
  window(20, 30, 100, 80, "pattern");
  // Both ways of fetching pixels must give the same result, so the same checks run for each.
  for (const bool shm : {true, false}) {
    auto capture = host::x11::Capture::make(*display, shm);
    ASSERT_TRUE(capture.ok());
    // Shows that the requested way is really in use; a silent fallback would test the plain
    // requests twice.
    EXPECT_EQ(capture.value()->sharedMemory(), shm);
    std::vector<std::uint8_t> rgb;
    ASSERT_TRUE(capture.value()->grab(Area{20, 30, 100, 80}, rgb).ok());
    ASSERT_EQ(rgb.size(), 100u * 80u * 3u);
    EXPECT_TRUE(showsPattern(rgb, 100, 80)) << (shm ? "shm" : "plain");

    // Each area breaks one rule, the last three by a single pixel: no width, a left edge at -1, a
    // right edge at 600 + 41 = 641 and a bottom edge at 470 + 11 = 481.
    const Area outside[] = {{0, 0, 0, 10}, {-1, 0, 10, 10}, {600, 0, 41, 10}, {0, 470, 10, 11}};
    for (const Area& a : outside) {
      EXPECT_EQ(capture.value()->grab(a, rgb).error(), X11Error::outside_screen);
    }
    std::vector<std::uint8_t> whole;
    // The whole screen is still allowed, so the edges 640 and 480 themselves are inside. It also
    // shows the capture works on after refused areas.
    ASSERT_TRUE(capture.value()->grab(Area{0, 0, 640, 480}, whole).ok());
    EXPECT_EQ(whole.size(), 640u * 480u * 3u);
  }
}

TEST_F(X11, ReplaysPointerButtonsAndKeys) {
  const xcb_window_t target = window(20, 30, 100, 80, "input");
  auto input = host::x11::Input::make(*display);
  ASSERT_TRUE(input.ok());
  // Pointer positions are those of the root window. (50, 60) lies within the target, which spans x
  // 20 to 119 and y 30 to 109, so the query below must name it as the child.
  ASSERT_TRUE(input.value()->movePointer(50, 60).ok());
  display->sync();
  host::x11::ReplyPtr<xcb_query_pointer_reply_t> pointer(xcb_query_pointer_reply(
      display->connection(), xcb_query_pointer(display->connection(), display->root()), nullptr));
  ASSERT_TRUE(pointer);
  EXPECT_EQ(pointer->root_x, 50);
  EXPECT_EQ(pointer->root_y, 60);
  EXPECT_EQ(pointer->child, target);
  // Columns run from 0 to 639, so 640 is the first one refused.
  EXPECT_EQ(input.value()->movePointer(640, 0).error(), X11Error::outside_screen);

  received(XCB_BUTTON_PRESS);  // drop what came before
  // Button events go to the window under the pointer, so this relies on the move above.
  ASSERT_TRUE(input.value()->button(1, true).ok());
  ASSERT_TRUE(input.value()->button(1, false).ok());
  EXPECT_TRUE(received(XCB_BUTTON_PRESS));

  // Key events follow the focus, not a click. With no window manager to hand the focus out, the
  // test sets it itself.
  xcb_set_input_focus(display->connection(), XCB_INPUT_FOCUS_POINTER_ROOT, target,
                      XCB_CURRENT_TIME);
  const auto a = input.value()->keyFor(0x61);  // XK_a
  ASSERT_TRUE(a.has_value());
  EXPECT_FALSE(a->shifted);
  ASSERT_TRUE(input.value()->key(a->keycode, true).ok());
  ASSERT_TRUE(input.value()->key(a->keycode, false).ok());
  EXPECT_TRUE(received(XCB_KEY_PRESS));
  const auto capital = input.value()->keyFor(0x41);  // XK_A
  ASSERT_TRUE(capital.has_value());
  EXPECT_TRUE(capital->shifted);
  // Both letters sit on one key; the shifted flag alone tells them apart.
  EXPECT_EQ(capital->keycode, a->keycode);

  // A keysym no key has is typed on a lent key, which is given back.
  const xcb_keysym_t han = 0x1004E2D;
  EXPECT_FALSE(input.value()->keyFor(han).has_value());
  ASSERT_TRUE(input.value()->type(han).ok());
  EXPECT_TRUE(received(XCB_KEY_PRESS));
  // Still on no key after typing, so the lent key did not keep the keysym. The capital typed next
  // shows that ordinary keys work afterwards.
  EXPECT_FALSE(input.value()->keyFor(han).has_value());
  ASSERT_TRUE(input.value()->type(0x41).ok());
  EXPECT_TRUE(received(XCB_KEY_PRESS));
}

TEST_F(X11, EntriesReachTheWindowAtTheirPlace) {
  const xcb_window_t target = window(20, 30, 100, 80, "entries");
  auto input = host::x11::Input::make(*display);
  ASSERT_TRUE(input.ok());
  host::XTestSink sink(*input.value());
  // Entries count from the share's corner and are moved by the area's origin: the click at (10,
  // 20) must land at root position (20 + 10, 30 + 20) = (30, 50).
  const host::ShareArea area{20, 30, 100, 80};
  received(XCB_BUTTON_PRESS);
  const nlohmann::json click = {
      {"kind", "click"}, {"x", 10}, {"y", 20}, {"button", "left"}, {"count", 1}};
  ASSERT_TRUE(host::replay(click, area, true, sink).ok());
  display->sync();
  host::x11::ReplyPtr<xcb_query_pointer_reply_t> pointer(xcb_query_pointer_reply(
      display->connection(), xcb_query_pointer(display->connection(), display->root()), nullptr));
  ASSERT_TRUE(pointer);
  EXPECT_EQ(pointer->root_x, 30);
  EXPECT_EQ(pointer->root_y, 50);
  EXPECT_TRUE(received(XCB_BUTTON_PRESS));

  xcb_set_input_focus(display->connection(), XCB_INPUT_FOCUS_POINTER_ROOT, target,
                      XCB_CURRENT_TIME);
  ASSERT_TRUE(host::replay({{"kind", "text"}, {"text", "Hi中"}}, area, true, sink).ok());
  EXPECT_TRUE(received(XCB_KEY_PRESS));
  ASSERT_TRUE(
      host::replay({{"kind", "physical"}, {"usage", 4}, {"shift", false}}, area, true, sink).ok());
  EXPECT_TRUE(received(XCB_KEY_PRESS));
  // The area is 100 wide, so x runs from 0 to 99. An entry at 100 is refused, not pulled back to
  // the edge.
  EXPECT_EQ(host::replay({{"kind", "move"}, {"x", 100}, {"y", 0}}, area, true, sink).error(),
            host::InputRefusal::outside);
}

// On the server's default keymap, where Ctrl+Alt+F10 switches to console 10.
TEST_F(X11, TheStopKeyFiresOnceWhenPressed) {
  // Grabbing changes the server's keymap. This copy is what it must equal again after every
  // release.
  const std::vector<std::uint8_t> before = hosttest::keymapOf(display->connection());
  ASSERT_FALSE(before.empty());
  // Atomic because the callback runs outside this thread: the loop below just sleeps until the
  // count changes.
  std::atomic<int> presses{0};
  auto key = host::x11::StopKey::grab([&] { ++presses; }, server.display());
  ASSERT_TRUE(key.ok());
  auto input = host::x11::Input::make(*display);
  ASSERT_TRUE(input.ok());
  const auto control = input.value()->keyFor(0xFFE3);
  const auto alt = input.value()->keyFor(0xFFE9);
  const auto f10 = input.value()->keyFor(0xFFC7);
  ASSERT_TRUE(control && alt && f10);
  // The modifiers go down before F10 and come up after it, so they are held at the moment it is
  // pressed. The whole combination is played twice, yet the callback is expected to run once.
  for (int round = 0; round < 2; ++round) {
    ASSERT_TRUE(input.value()->key(control->keycode, true).ok());
    ASSERT_TRUE(input.value()->key(alt->keycode, true).ok());
    ASSERT_TRUE(input.value()->key(f10->keycode, true).ok());
    ASSERT_TRUE(input.value()->key(f10->keycode, false).ok());
    ASSERT_TRUE(input.value()->key(alt->keycode, false).ok());
    ASSERT_TRUE(input.value()->key(control->keycode, false).ok());
  }
  display->sync();
  // Waits at most 2000 * 5 ms, ten seconds, and goes on as soon as the callback has run.
  for (int i = 0; i < 2000 && presses == 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(presses, 1);

  // Held by one client, the key cannot be grabbed by another.
  auto second = host::x11::StopKey::grab([] {}, server.display());
  ASSERT_FALSE(second.ok());
  EXPECT_EQ(second.error(), host::x11::StopKey::Failure::shortcut_taken);
  // Destroying the holder must both free the combination and restore the keymap.
  key.value().reset();
  EXPECT_EQ(hosttest::keymapOf(display->connection()), before);
  // The key grabbed here is a temporary that is released at the end of this statement, so the next
  // line can expect the original keymap again.
  EXPECT_TRUE(host::x11::StopKey::grab([] {}, server.display()).ok());
  EXPECT_EQ(hosttest::keymapOf(display->connection()), before);
}

// The keymap comes back when the program holding the key is killed outright.
TEST_F(X11, TheStopKeysKeymapComesBackAfterAKill) {
  const std::vector<std::uint8_t> before = hosttest::keymapOf(display->connection());
  ASSERT_FALSE(before.empty());
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  // The child opens its own connection through the display's name. It must not use the fixture's,
  // whose socket it shares with the parent after the fork.
  const pid_t holder = ::fork();
  ASSERT_GE(holder, 0);
  if (holder == 0) {
    auto key = host::x11::StopKey::grab([] {}, server.display());
    // Sent after the grab has finished, whichever way it went, so the parent does not look at the
    // keymap too early.
    const char byte = key.ok() ? 'y' : 'n';
    [[maybe_unused]] const ssize_t n = ::write(ready[1], &byte, 1);
    // The child stays here until it is killed. Returning would run the rest of the tests a second
    // time in the copy.
    for (;;) ::pause();
  }
  ::close(ready[1]);
  char byte = 0;
  // Blocks until the child has reported.
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);
  ::close(ready[0]);
  EXPECT_EQ(byte, 'y');
  // Proves that there is something to restore; otherwise the comparison at the end would hold even
  // if nothing had happened.
  EXPECT_NE(hosttest::keymapOf(display->connection()), before);  // the action is lent away
  ::kill(holder, SIGKILL);
  // SIGKILL lets no destructor run in the child, so the restoring cannot come from its own
  // cleanup.
  int status = 0;
  ::waitpid(holder, &status, 0);
  std::vector<std::uint8_t> after;
  // The restoring happens some time after the kill, so the keymap is read again every 10 ms, up to
  // 1000 times. The assignment in the condition leaves the last keymap read in after.
  for (int i = 0; i < 1000 && (after = hosttest::keymapOf(display->connection())) != before; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(after, before);
}

// A window of one colour (RGB) at (x, y), stacked on top.
xcb_window_t solidWindow(Display& display, std::int16_t x, std::int16_t y, std::uint16_t w,
                         std::uint16_t h, std::uint32_t rgb) {
  xcb_connection_t* c = display.connection();
  const xcb_window_t id = xcb_generate_id(c);
  // In mask bit order: the background pixel, then override-redirect. At depth 24 the RGB value
  // serves directly as the pixel. The server fills the window with it, so no drawing is needed.
  const std::uint32_t values[] = {rgb, 1};
  xcb_create_window(c, XCB_COPY_FROM_PARENT, id, display.root(), x, y, w, h, 0,
                    XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT,
                    XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
  xcb_map_window(c, id);
  display.sync();
  return id;
}

constexpr std::uint32_t kMagenta = 0xFF00FF;

// The colour must fit in 24 bits, as its top part is compared unmasked: 0xFF00FF looks for the
// bytes 255, 0, 255. The i + 2 bound makes an empty picture give false.
bool anyPixelOf(const std::vector<std::uint8_t>& rgb, std::uint32_t colour) {
  for (std::size_t i = 0; i + 2 < rgb.size(); i += 3) {
    if (rgb[i] == (colour >> 16) && rgb[i + 1] == ((colour >> 8) & 0xFF) &&
        rgb[i + 2] == (colour & 0xFF)) {
      return true;
    }
  }
  return false;
}

// Covered by another window, the shared one is still shown as it is itself.
TEST_F(X11, AWindowSharesItsOwnPixelsWhenCovered) {
  const xcb_window_t shared = window(20, 20, 120, 80, "shared");
  auto source = host::X11FrameSource::window(shared, server.display());
  ASSERT_TRUE(source);
  // Created last and therefore on top, it hides the shared window from its own position (40, 20)
  // to its right and bottom edges.
  solidWindow(*display, 60, 40, 200, 200, kMagenta);
  host::Captured picture;
  ASSERT_EQ(source->capture(picture), host::CaptureFailure::none);
  ASSERT_EQ(picture.width, 120u);
  ASSERT_EQ(picture.height, 80u);
  // The pattern cannot hold magenta itself: with x below 120 and y below 80, blue is x ^ y and
  // stays under 128. A match could come only from the covering window.
  EXPECT_FALSE(anyPixelOf(picture.rgb, kMagenta));
  EXPECT_TRUE(showsPattern(picture.rgb, 120, 80));
}

// Where X keeps no pixels of its own for the window, what covers it is blanked.
TEST(X11WithoutComposite, ACoveredWindowsHiddenPartIsBlank) {
  // The fixture takes just a screen size, so this test starts its own server to pass the argument
  // that turns Composite off.
  hosttest::XvfbServer server("640x480x24", {"-extension", "Composite"});
  ASSERT_FALSE(server.display().empty());
  auto display = Display::open(server.display());
  ASSERT_TRUE(display.ok());
  const xcb_window_t shared = solidWindow(*display.value(), 20, 20, 120, 80, 0x204060);
  auto source = host::X11FrameSource::window(shared, server.display());
  ASSERT_TRUE(source);
  solidWindow(*display.value(), 60, 40, 200, 200, kMagenta);
  host::Captured picture;
  ASSERT_EQ(source->capture(picture), host::CaptureFailure::none);
  ASSERT_EQ(picture.width, 120u);
  EXPECT_FALSE(anyPixelOf(picture.rgb, kMagenta));
  // Packs a pixel as 0xRRGGBB. The row length of 120 is the width asserted above.
  const auto at = [&](std::uint32_t x, std::uint32_t y) {
    const std::uint8_t* p = &picture.rgb[(std::size_t{y} * 120 + x) * 3];
    return std::uint32_t{p[0]} << 16 | std::uint32_t{p[1]} << 8 | p[2];
  };
  // The cover starts at root (60, 40). Point (5, 5) is root (25, 25), outside it; (50, 30) is root
  // (70, 50), beneath it.
  EXPECT_EQ(at(5, 5), 0x204060u);    // its own, where nothing covers it
  EXPECT_EQ(at(50, 30), 0x000000u);  // covered
}

// A window share's input reaches that window only: keys while it has the focus, the
// pointer where it is itself under the point, and only for the place the frame showed.
TEST_F(X11, AWindowSharesInputOnlyIntoItself) {
  xcb_connection_t* c = display->connection();
  const xcb_window_t shared = window(20, 20, 120, 80, "shared");
  const xcb_window_t other = solidWindow(*display, 300, 20, 100, 100, kMagenta);
  auto source = host::X11FrameSource::window(shared, server.display());
  ASSERT_TRUE(source);
  host::InputScope* scope = source->inputScope();
  ASSERT_NE(scope, nullptr);
  const host::ShareArea area{20, 20, 120, 80};
  // Replayed entries end in this recorder and not at the X server, while the scope still judges
  // them by the real focus and window positions.
  hosttest::Recorder sink;
  const auto replay = [&](const nlohmann::json& entry, const host::ShareArea& where) {
    return host::replay(entry, where, true, sink, scope);
  };
  // Every kind of keyboard entry must be held to the focus, so one of each is tried in both
  // states.
  const nlohmann::json keys[] = {
      {{"kind", "key"}, {"key", "enter"}},
      {{"kind", "text"}, {"text", "hi"}},
      {{"kind", "physical"}, {"usage", 4}, {"shift", false}},
      {{"kind", "shortcut"}, {"key", "c"}},
      {{"kind", "switchIme"}},
  };
  // Root position (70, 50): free for now, and later under the other window once that has moved to
  // (60, 40).
  const nlohmann::json clickAt = {
      {"kind", "click"}, {"x", 50}, {"y", 30}, {"button", "left"}, {"count", 1}};

  xcb_set_input_focus(c, XCB_INPUT_FOCUS_PARENT, other, XCB_CURRENT_TIME);
  display->sync();
  for (const nlohmann::json& key : keys) {
    EXPECT_EQ(replay(key, area).error(), host::InputRefusal::elsewhere) << key.dump();
  }
  // A refused entry must leave nothing behind, not even a first key press.
  EXPECT_TRUE(sink.take().empty());
  xcb_set_input_focus(c, XCB_INPUT_FOCUS_PARENT, shared, XCB_CURRENT_TIME);
  display->sync();
  for (const nlohmann::json& key : keys) EXPECT_TRUE(replay(key, area).ok()) << key.dump();
  EXPECT_TRUE(replay(clickAt, area).ok());
  // Throws away what the accepted entries recorded, so the next emptiness check sees the refused
  // ones alone.
  sink.take();

  // The other window over part of the shared one: no click or drag there.
  const std::uint32_t place[] = {60, 40};
  // Moving does not change the stacking order. The other window was created later, so it now lies
  // over the shared one.
  xcb_configure_window(c, other, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, place);
  display->sync();
  EXPECT_EQ(replay(clickAt, area).error(), host::InputRefusal::elsewhere);
  // The drag starts on a visible spot and ends on a covered one. It is refused as a whole, so no
  // button press is recorded for its start.
  EXPECT_EQ(replay({{"kind", "drag"}, {"x", 5}, {"y", 5}, {"toX", 50}, {"toY", 30}}, area).error(),
            host::InputRefusal::elsewhere);
  EXPECT_TRUE(sink.take().empty());
  // The pointer may still move over the part that is not covered.
  EXPECT_TRUE(replay({{"kind", "move"}, {"x", 5}, {"y", 5}}, area).ok());
  sink.take();

  // The shared window moved: input made for the frame of its old place is refused.
  const std::uint32_t moved[] = {30, 25};
  // The area still says (20, 20) while the window now stands at (30, 25), so the entries below
  // speak of a place it has left.
  xcb_configure_window(c, shared, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, moved);
  display->sync();
  EXPECT_EQ(replay({{"kind", "move"}, {"x", 5}, {"y", 5}}, area).error(),
            host::InputRefusal::moved);
  // The shared window still has the focus, so the outdated place alone is the reason for this
  // refusal.
  EXPECT_EQ(replay(keys[0], area).error(), host::InputRefusal::moved);
  EXPECT_TRUE(sink.take().empty());
  // With the window's new place the same move is accepted again.
  EXPECT_TRUE(replay({{"kind", "move"}, {"x", 5}, {"y", 5}}, {30, 25, 120, 80}).ok());
}

TEST_F(X11, CursorShapeAndPosition) {
  auto input = host::x11::Input::make(*display);
  ASSERT_TRUE(input.ok());
  ASSERT_TRUE(input.value()->movePointer(11, 12).ok());
  display->sync();
  auto shape = host::x11::currentCursor(*display);
  ASSERT_TRUE(shape.ok());
  // The position reported is where the pointer was put, not the corner of the cursor's picture.
  EXPECT_EQ(shape->x, 11);
  EXPECT_EQ(shape->y, 12);
  // One element for each pixel, with no padding at the end of rows.
  EXPECT_EQ(shape->argb.size(), std::size_t{shape->width} * shape->height);
}

TEST(HostAddresses, NoLoopbackAndNoRepeats) {
  const auto addresses = host::localAddresses();
  for (std::size_t i = 0; i < addresses.size(); ++i) {
    // The top byte of value is the first number of the address; 127 there marks the loopback
    // range. A machine with no other address gives an empty list, which passes.
    EXPECT_NE(addresses[i].value >> 24, 127u) << addresses[i].text;
    // Compares with the earlier entries only, so each pair is checked once.
    for (std::size_t j = 0; j < i; ++j) EXPECT_NE(addresses[i].value, addresses[j].value);
  }
}

}  // namespace
