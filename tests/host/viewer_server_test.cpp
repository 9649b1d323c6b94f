// A share's viewer session server against the real viewer core: frames decode to the
// shared picture pixel for pixel, a wrong token or a fifth viewer gets nothing, stop()
// ends every session. The same through the X server of a private Xvfb.
#include "host/viewer_server.h"

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <mutex>

#include <QImage>

#include "app/net/endpoint.h"
#include "app/net/print_errors.h"
#include "app/net/test_hosts.h"
#include "app/viewer/client.h"
#include "host/x11_frame_source.h"
#include "xvfb_server.h"

namespace {

using connection::ErrorCode;

// A picture that changes when the test says so.
class ScriptedSource final : public host::FrameSource {
 public:
  // Bytes follow i * 13 / 5, cut to eight bits: the first pixel is (0, 2, 5), the second (7, 10,
  // 13). Neighbours and channels differ, so a shifted row or swapped channels fail the comparison
  // in shows().
  ScriptedSource(std::uint32_t w, std::uint32_t h) : width(w), height(h) {
    rgb.resize(std::size_t{w} * h * 3);
    for (std::size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<std::uint8_t>(i * 13 / 5);
  }
  // Copies the picture out under the mutex, so a capture sees a square from paint() either whole
  // or not at all.
  host::CaptureFailure capture(host::Captured& out) override {
    std::lock_guard<std::mutex> lock(mutex);
    out.rgb = rgb;
    out.width = width;
    out.height = height;
    out.side = {42, "Scripted", 0, 0, "[]", {}};
    out.desktop = true;
    return host::CaptureFailure::none;
  }
  bool gone() override { return false; }
  // Sets the blue byte of a 10 by 10 square and leaves red and green as they were. There is no
  // clipping: x + 10 and y + 10 must stay within the width and height. At (30, 40) in a 200 wide
  // picture the first byte written is (40 * 200 + 30) * 3 + 2 = 24092.
  void paint(std::uint32_t x, std::uint32_t y, std::uint8_t v) {
    std::lock_guard<std::mutex> lock(mutex);
    for (std::uint32_t r = y; r < y + 10; ++r) {
      for (std::uint32_t c = x; c < x + 10; ++c) rgb[(std::size_t{r} * width + c) * 3 + 2] = v;
    }
  }
  // Guards rgb between capture() and paint(). The tests read rgb without it, which works because
  // paint() is called from that same test thread.
  std::mutex mutex;
  std::uint32_t width;
  std::uint32_t height;
  std::vector<std::uint8_t> rgb;
};

// The size is compared first, because rgb is indexed by w and h and must hold w * h * 3 bytes.
// Alpha is not compared.
bool shows(const QImage& image, const std::vector<std::uint8_t>& rgb, std::uint32_t w,
           std::uint32_t h) {
  if (image.width() != static_cast<int>(w) || image.height() != static_cast<int>(h)) return false;
  // RGBA8888 fixes the byte order in memory as R, G, B, A whatever format the frame was decoded
  // to, so the bytes can be compared one by one.
  const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
  for (std::uint32_t y = 0; y < h; ++y) {
    const uchar* line = rgba.constScanLine(static_cast<int>(y));
    for (std::uint32_t x = 0; x < w; ++x) {
      const std::uint8_t* p = &rgb[(std::size_t{y} * w + x) * 3];
      if (line[x * 4] != p[0] || line[x * 4 + 1] != p[1] || line[x * 4 + 2] != p[2]) return false;
    }
  }
  return true;
}

// The client's constructor takes no arguments, so the library path and the endpoint are set for
// the whole process before it is built. The token travels as the fragment of the endpoint, after
// the '#'.
std::unique_ptr<viewer::OrvixClient> viewerOf(std::uint16_t port, const std::string& token) {
  testhost::ensureApp();  // the client's objects need the application's event loop
  ::setenv("ORVIX_LIB", ORVIX_WEB_PATH, 1);
  connection::setEndpoint(
      QString::fromStdString("orvix://127.0.0.1:" + std::to_string(port) + "#" + token));
  return std::make_unique<viewer::OrvixClient>();
}

TEST(ViewerServer, FramesReachTheViewerExactly) {
  ScriptedSource source(200, 120);
  const std::string token = host::newToken();
  ASSERT_EQ(token.size(), 64u);
  auto server = host::ViewerServer::start({.token = token}, source);
  ASSERT_TRUE(server);
  auto client = viewerOf(server->port(), token);

  auto first = testhost::run(client->next());
  ASSERT_TRUE(first.ok()) << first.error().text();
  EXPECT_EQ(first->kind, QStringLiteral("full"));
  EXPECT_EQ(first->title, QStringLiteral("Scripted"));
  EXPECT_TRUE(shows(first->image, source.rgb, 200, 120));

  // Nothing was painted since the first frame, so the answer must say so instead of sending the
  // picture again.
  auto same = testhost::run(client->next());
  ASSERT_TRUE(same.ok()) << same.error().text();
  EXPECT_EQ(same->kind, QStringLiteral("same"));

  source.paint(30, 40, 250);
  auto patch = testhost::run(client->next());
  ASSERT_TRUE(patch.ok()) << patch.error().text();
  EXPECT_EQ(patch->kind, QStringLiteral("patch"));
  // A patch still yields the whole picture: all 200 by 120 pixels are compared, not just the
  // painted square.
  EXPECT_TRUE(shows(patch->image, source.rgb, 200, 120));
  EXPECT_EQ(server->viewers(), 1);

  server->stop();
  // The client was connected and had frames already; after stop() it must get an error, not its
  // last picture.
  auto ended = testhost::run(client->next());
  EXPECT_FALSE(ended.ok());
}

TEST(ViewerServer, WrongTokenAndTooManyViewersGetNothing) {
  ScriptedSource source(50, 40);
  const std::string token = host::newToken();
  auto server = host::ViewerServer::start({.token = token, .maxViewers = 2}, source);
  ASSERT_TRUE(server);

  // This token has the length of a real one, 64 characters, so it is turned down for its value and
  // not for its size.
  auto stranger = viewerOf(server->port(), std::string(64, 'a'));
  auto refused = testhost::run(stranger->next());
  ASSERT_FALSE(refused.ok());
  EXPECT_TRUE(refused.error().isState(ErrorCode::unauthorized)) << refused.error().text();

  // The refused stranger is still alive here. With room for two, both of these get a frame only if
  // a refused viewer takes no place.
  auto one = viewerOf(server->port(), token);
  auto two = viewerOf(server->port(), token);
  // Both sessions have delivered a frame before the third viewer asks, so the limit of two is
  // reached by then. The clients stay in scope to keep their places.
  ASSERT_TRUE(testhost::run(one->next()).ok());
  ASSERT_TRUE(testhost::run(two->next()).ok());
  auto three = viewerOf(server->port(), token);
  auto busy = testhost::run(three->next());
  ASSERT_FALSE(busy.ok());
  EXPECT_TRUE(busy.error().isState(ErrorCode::busy)) << busy.error().text();

  // A token of five characters yields no server at all, where the 64 character one above did.
  EXPECT_FALSE(host::ViewerServer::start({.token = "short"}, source));
}

TEST(ViewerServer, SharesAMonitorOfTheXServer) {
  hosttest::XvfbServer xvfb("320x200x24");
  ASSERT_FALSE(xvfb.display().empty());
  auto display = host::x11::Display::open(xvfb.display());
  ASSERT_TRUE(display.ok());
  auto monitors = host::x11::listMonitors(*display.value());
  ASSERT_TRUE(monitors.ok());
  auto source = host::X11FrameSource::monitor(monitors->front().key, xvfb.display());
  ASSERT_TRUE(source);

  // A window of known pixels over part of the screen.
  xcb_connection_t* c = display.value()->connection();
  const xcb_window_t id = xcb_generate_id(c);
  // Override-redirect keeps window managers out of it, so the window stays exactly at (10, 20).
  const std::uint32_t values[] = {1};
  xcb_create_window(c, XCB_COPY_FROM_PARENT, id, display.value()->root(), 10, 20, 64, 32, 0,
                    XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_OVERRIDE_REDIRECT,
                    values);
  // Mapping comes before drawing: X discards what is drawn into an unmapped window.
  xcb_map_window(c, id);
  const xcb_gcontext_t gc = xcb_generate_id(c);
  xcb_create_gc(c, gc, id, 0, nullptr);
  std::vector<std::uint8_t> bgrx(64 * 32 * 4);
  // Four bytes a pixel in the order blue, green, red, unused. The first pixel is 0, 7, 14, so it
  // must come out as red 14, green 7, blue 0.
  for (std::size_t i = 0; i < bgrx.size(); ++i) bgrx[i] = static_cast<std::uint8_t>(i * 7);
  xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, id, gc, 64, 32, 0, 0, 0, 24,
                static_cast<std::uint32_t>(bgrx.size()), bgrx.data());
  // The source was given the display's name, not this connection. The round trip makes sure the
  // server has handled the drawing before the share is captured.
  display.value()->sync();

  const std::string token = host::newToken();
  auto server = host::ViewerServer::start({.token = token}, *source);
  ASSERT_TRUE(server);
  auto client = viewerOf(server->port(), token);
  auto frame = testhost::run(client->next());
  ASSERT_TRUE(frame.ok()) << frame.error().text();
  ASSERT_EQ(frame->image.width(), 320);
  ASSERT_EQ(frame->image.height(), 200);
  EXPECT_TRUE(frame->desktop);

  host::Captured screen;
  // The screen does not change after the frame was sent, so a direct capture gives the reference
  // for all 320 by 200 pixels.
  ASSERT_EQ(source->capture(screen), host::CaptureFailure::none);
  EXPECT_TRUE(shows(frame->image, screen.rgb, 320, 200));
  const QImage rgba = frame->image.convertToFormat(QImage::Format_RGBA8888);
  const uchar* pixel = rgba.constScanLine(20) + 10 * 4;  // the window's first pixel
  // X delivers blue first and the frame has red first, so index 0 here matches index 2 there.
  EXPECT_EQ(pixel[0], bgrx[2]);
  EXPECT_EQ(pixel[1], bgrx[1]);
  EXPECT_EQ(pixel[2], bgrx[0]);
}

TEST(ViewerServer, SharesEveryVisibleWindow) {
  hosttest::XvfbServer xvfb("320x200x24");
  ASSERT_FALSE(xvfb.display().empty());
  auto display = host::x11::Display::open(xvfb.display());
  ASSERT_TRUE(display.ok());
  xcb_connection_t* c = display.value()->connection();
  const std::uint32_t values[] = {1};
  // The two windows lie apart, with screen between them. Their common rectangle is what the share
  // must cover: from the left and top of the first to 200 + 50 and 100 + 60 of the second.
  for (const auto& [x, y] : {std::pair{30, 40}, std::pair{200, 100}}) {
    const xcb_window_t id = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, id, display.value()->root(),
                      static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), 50, 60, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_OVERRIDE_REDIRECT,
                      values);
    xcb_map_window(c, id);
  }
  // Both windows must be mapped at the server before allWindows() looks for them.
  display.value()->sync();
  auto source = host::X11FrameSource::allWindows(xvfb.display());
  ASSERT_TRUE(source);
  host::Captured picture;
  ASSERT_EQ(source->capture(picture), host::CaptureFailure::none);
  EXPECT_EQ(picture.side.x, 30);
  EXPECT_EQ(picture.side.y, 40);
  EXPECT_EQ(picture.width, 220u);   // 30 … 250
  EXPECT_EQ(picture.height, 120u);  // 40 … 160
  EXPECT_FALSE(source->gone());
}

}  // namespace
