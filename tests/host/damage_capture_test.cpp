// A monitor share's capture driven by the X server's damage, against a scripted client
// drawing known rectangles on a private Xvfb: every change shows in the next frame exactly
// (the decoded frame equals the screen, its damage the drawn rectangle), nothing is read
// while nothing is drawn, and drawing between two requests is never lost.
#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <string>
#include <vector>

#include "decoder/decoder.h"
#include "host/frame_writer.h"
#include "host/x11/capture.h"
#include "host/x11/display.h"
#include "host/x11/monitors.h"
#include "host/x11_frame_source.h"
#include "xvfb_server.h"

namespace {

using host::TileRect;
using host::x11::Display;

constexpr std::uint32_t kW = 640, kH = 480;

// The scripted client: fills rectangles on the root window or in a window of its own,
// each call returning once the server has drawn it.
class Painter {
 public:
  explicit Painter(const std::string& name) {
    auto opened = Display::open(name);
    if (!opened) return;
    display_ = std::move(opened.value());
    xcb_connection_t* c = display_->connection();
    gc_ = xcb_generate_id(c);
    xcb_create_gc(c, gc_, display_->root(), 0, nullptr);
    window_ = xcb_generate_id(c);
    const std::uint32_t values[] = {1};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window_, display_->root(), 300, 200, 200, 150, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_OVERRIDE_REDIRECT,
                      values);
    xcb_map_window(c, window_);
    display_->sync();
  }
  bool ok() const { return display_ != nullptr; }
  xcb_window_t window() const { return window_; }

  // On the root window, or with `inWindow` in the window at (300, 200) (coordinates in it).
  void fill(const TileRect& r, std::uint32_t colour, bool inWindow = false) {
    xcb_connection_t* c = display_->connection();
    xcb_change_gc(c, gc_, XCB_GC_FOREGROUND, &colour);
    const xcb_rectangle_t rect{static_cast<std::int16_t>(r.x), static_cast<std::int16_t>(r.y),
                               static_cast<std::uint16_t>(r.width),
                               static_cast<std::uint16_t>(r.height)};
    xcb_poly_fill_rectangle(c, inWindow ? window_ : display_->root(), gc_, 1, &rect);
    display_->sync();
  }

 private:
  std::unique_ptr<Display> display_;
  xcb_gcontext_t gc_ = 0;
  xcb_window_t window_ = 0;
};

class DamageCapture : public ::testing::Test {
 protected:
  void SetUp() override { start(false); }

  // A share of the monitor, or of the painter's window.
  void start(bool windowShare) {
    ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
    painter = std::make_unique<Painter>(server.display());
    ASSERT_TRUE(painter->ok());
    auto opened = Display::open(server.display());
    ASSERT_TRUE(opened.ok());
    checker = std::move(opened.value());
    auto capture = host::x11::Capture::make(*checker, /*useShm=*/false);
    ASSERT_TRUE(capture.ok());
    screen = std::move(capture.value());
    auto monitors = host::x11::listMonitors(*checker);
    ASSERT_TRUE(monitors.ok());
    source = windowShare
                 ? host::X11FrameSource::window(painter->window(), server.display())
                 : host::X11FrameSource::monitor(monitors.value().front().key, server.display());
    ASSERT_NE(source, nullptr);
  }

  // The share's next frame, decoded as a viewer does; false when it fails anywhere.
  bool nextFrame() {
    if (source->capture(captured) != host::CaptureFailure::none) return false;
    std::string message;
    const std::optional<std::uint64_t> base =
        decoder.seq() == 0 ? std::nullopt : std::optional<std::uint64_t>(decoder.seq());
    if (!writer.write(captured.picture(), base, {}, message)) return false;
    decoder::Frame frame;
    return decoder.decode_frame(message, false, frame) == decoder::Error::none;
  }

  std::vector<std::uint8_t> onScreen() {
    std::vector<std::uint8_t> rgb;
    EXPECT_TRUE(screen->grab({0, 0, kW, kH}, rgb).ok());
    return rgb;
  }

  std::vector<std::uint8_t> inWindow() {
    std::vector<std::uint8_t> rgb;
    EXPECT_TRUE(screen->grabWindow(painter->window(), {0, 0, 200, 150}, rgb).ok());
    return rgb;
  }

  // Pixels read besides the once-a-second whole reads.
  std::uint64_t drawnReads() const { return source->reads().pixels - source->reads().wholePixels; }

  // Since `before`: `pixels` read for what was drawn, or the once-a-second whole read alone.
  bool readJust(const host::X11FrameSource::Reads& before, std::uint64_t pixels) const {
    const host::X11FrameSource::Reads& now = source->reads();
    const std::uint64_t drawn =
        (now.pixels - now.wholePixels) - (before.pixels - before.wholePixels);
    return drawn == pixels || (drawn == 0 && now.wholePixels > before.wholePixels);
  }

  hosttest::XvfbServer server{"640x480x24"};
  std::unique_ptr<Painter> painter;
  std::unique_ptr<Display> checker;
  std::unique_ptr<host::x11::Capture> screen;
  std::unique_ptr<host::X11FrameSource> source;
  host::Captured captured;
  host::FrameWriter writer;
  decoder::Decoder decoder;
};

TEST_F(DamageCapture, EveryDrawnRectangleIsInTheNextFrameExactly) {
  painter->fill({0, 0, kW, kH}, 0x336699);
  ASSERT_TRUE(nextFrame());
  ASSERT_EQ(decoder.canvas(), onScreen());
  struct Case {
    TileRect drawn;  // on the screen
    bool inWindow;
  } const cases[] = {
      {{10, 10, 1, 1}, false},   {{100, 50, 192, 108}, false}, {{63, 0, 3, 480}, false},
      {{0, 479, 640, 1}, false}, {{330, 220, 40, 30}, true},   {{300, 200, 200, 150}, true},
      {{0, 0, 640, 200}, false},  // the window at (300, 200) covers the root below
  };
  std::uint32_t colour = 0x102030;
  for (const Case& c : cases) {
    colour += 0x0A1B2C;
    const host::X11FrameSource::Reads read = source->reads();
    const TileRect local =
        c.inWindow ? TileRect{c.drawn.x - 300, c.drawn.y - 200, c.drawn.width, c.drawn.height}
                   : c.drawn;
    painter->fill(local, colour, c.inWindow);
    ASSERT_TRUE(nextFrame());
    EXPECT_EQ(decoder.canvas(), onScreen()) << c.drawn.x << "," << c.drawn.y;
    ASSERT_EQ(writer.damage().size(), 1u) << c.drawn.x << "," << c.drawn.y;
    EXPECT_EQ(writer.damage()[0], c.drawn);
    // Only the drawn rectangle was read (or the whole screen, when the once-a-second read
    // came due).
    EXPECT_TRUE(readJust(read, std::uint64_t{c.drawn.width} * c.drawn.height));
  }
}

TEST_F(DamageCapture, AWindowShareReadsWhatIsDrawnInTheWindow) {
  start(true);
  painter->fill({0, 0, 200, 150}, 0x202020, true);
  ASSERT_TRUE(nextFrame());
  ASSERT_EQ(decoder.canvas(), inWindow());
  const TileRect cases[] = {{5, 5, 1, 1}, {20, 30, 100, 40}, {0, 149, 200, 1}, {0, 0, 200, 150}};
  std::uint32_t colour = 0x405060;
  for (const TileRect& r : cases) {
    colour += 0x111111;
    const host::X11FrameSource::Reads read = source->reads();
    painter->fill(r, colour, true);
    ASSERT_TRUE(nextFrame());
    EXPECT_EQ(decoder.canvas(), inWindow());
    ASSERT_EQ(writer.damage().size(), 1u);
    EXPECT_EQ(writer.damage()[0], r);
    EXPECT_TRUE(readJust(read, std::uint64_t{r.width} * r.height)) << r.x << "," << r.y;
  }
  // Drawing elsewhere on the screen is not the window's.
  const host::X11FrameSource::Reads read = source->reads();
  painter->fill({0, 0, 100, 100}, 0x123456);
  ASSERT_TRUE(nextFrame());
  EXPECT_TRUE(writer.damage().empty());
  EXPECT_TRUE(readJust(read, 0));
}

TEST_F(DamageCapture, NothingIsReadWhileNothingIsDrawn) {
  painter->fill({0, 0, kW, kH}, 0x445566);
  ASSERT_TRUE(nextFrame());
  const std::uint64_t read = drawnReads();
  for (int i = 0; i < 20; ++i) {
    ASSERT_TRUE(nextFrame());
    EXPECT_TRUE(writer.damage().empty());
  }
  EXPECT_EQ(drawnReads(), read);
  EXPECT_EQ(decoder.canvas(), onScreen());
}

TEST_F(DamageCapture, DrawingBetweenTwoRequestsIsNeverLost) {
  painter->fill({0, 0, kW, kH}, 0x000000);
  ASSERT_TRUE(nextFrame());
  // Several drawings before one request, and drawing right after a frame was taken.
  for (std::uint32_t round = 0; round < 30; ++round) {
    for (std::uint32_t k = 0; k <= round % 3; ++k) {
      painter->fill({(round * 37 + k * 101) % 600, (round * 23 + k * 57) % 440, 20 + k, 15},
                    0x010203u * (round + 1) + k);
    }
    ASSERT_TRUE(nextFrame());
    ASSERT_EQ(decoder.canvas(), onScreen()) << "round " << round;
  }
}

}  // namespace
