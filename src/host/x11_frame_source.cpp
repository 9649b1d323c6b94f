#include "host/x11_frame_source.h"

#include <algorithm>
#include <utility>

#include "host/cursor_value.h"
#include "host/x11/cursor.h"
#include "host/x11/windows.h"

namespace host {

namespace {

// Input of a window share goes to that window only, checked on a connection of its own
// (the capture's runs on another thread).
class WindowScope final : public InputScope {
 public:
  WindowScope(std::unique_ptr<x11::Display> display, xcb_window_t xid)
      : display_(std::move(display)), xid_(xid) {}
  bool current(const ShareArea& area) override {
    auto window = x11::describeWindow(*display_, xid_);
    if (!window || !window->mapped) return false;
    // The frame showed the part of the window inside the screen.
    const std::int32_t left = std::max(window->x, 0);
    const std::int32_t top = std::max(window->y, 0);
    return area.x == left && area.y == top &&
           static_cast<std::int64_t>(area.width) ==
               std::min<std::int64_t>(std::int64_t{window->x} + window->width, display_->width()) -
                   left &&
           static_cast<std::int64_t>(area.height) ==
               std::min<std::int64_t>(std::int64_t{window->y} + window->height,
                                      display_->height()) -
                   top;
  }
  bool pointerReaches(std::int32_t x, std::int32_t y) override {
    return x11::windowAt(*display_, xid_, x, y);
  }
  bool keyboardReaches() override { return x11::hasKeyboard(*display_, xid_); }

 private:
  std::unique_ptr<x11::Display> display_;
  xcb_window_t xid_;
};

void blank(std::vector<std::uint8_t>& rgb, const x11::Area& picture, const x11::Area& part) {
  for (std::uint32_t row = 0; row < part.height; ++row) {
    const std::size_t y = static_cast<std::size_t>(part.y - picture.y) + row;
    const std::size_t x = static_cast<std::size_t>(part.x - picture.x);
    std::fill_n(rgb.begin() + static_cast<std::ptrdiff_t>((y * picture.width + x) * 3),
                std::size_t{part.width} * 3, std::uint8_t{0});
  }
}

using Clock = std::chrono::steady_clock;

// The safety net against drawing the server never reported.
constexpr auto kWholeEvery = std::chrono::seconds(1);
// More drawn rectangles than this are read as their bounding box, in one request.
constexpr std::size_t kMaxReadRects = 64;

std::optional<x11::MonitorInfo> findMonitor(x11::Display& display, std::uint64_t key) {
  auto monitors = x11::listMonitors(display);
  if (!monitors) return std::nullopt;
  for (const x11::MonitorInfo& m : monitors.value()) {
    if (m.key == key) return m;
  }
  return std::nullopt;
}

}  // namespace

X11FrameSource::X11FrameSource(std::unique_ptr<x11::Display> display,
                               std::unique_ptr<x11::Capture> capture)
    : display_(std::move(display)), capture_(std::move(capture)) {}

void X11FrameSource::watchScreen(xcb_window_t window) {
  if (auto watch = x11::ScreenWatch::make(*display_, window)) watch_ = std::move(watch.value());
}

X11FrameSource::~X11FrameSource() {
  watch_.reset();   // its damage object lives on the connection too
  pixels_.reset();  // before the connection it was made on
  capture_.reset();
}

std::unique_ptr<X11FrameSource> X11FrameSource::monitor(std::uint64_t key,
                                                        const std::string& display) {
  auto opened = x11::Display::open(display);
  if (!opened || !findMonitor(*opened.value(), key)) return nullptr;
  auto capture = x11::Capture::make(*opened.value());
  if (!capture) return nullptr;
  std::unique_ptr<X11FrameSource> source(
      new X11FrameSource(std::move(opened.value()), std::move(capture.value())));
  source->monitorKey_ = key;
  source->watchScreen();
  return source;
}

std::unique_ptr<X11FrameSource> X11FrameSource::window(std::uint32_t xid,
                                                       const std::string& display) {
  auto opened = x11::Display::open(display);
  if (!opened || !x11::describeWindow(*opened.value(), xid)) return nullptr;
  auto capture = x11::Capture::make(*opened.value());
  if (!capture) return nullptr;
  auto scopeDisplay = x11::Display::open(display);
  if (!scopeDisplay) return nullptr;
  std::unique_ptr<X11FrameSource> source(
      new X11FrameSource(std::move(opened.value()), std::move(capture.value())));
  source->xid_ = xid;
  source->pixels_ = x11::WindowPixels::keep(*source->display_, xid);
  // Its own pixels change only by drawing into it, which its damage reports.
  if (source->pixels_) source->watchScreen(xid);
  source->scope_ = std::make_unique<WindowScope>(std::move(scopeDisplay.value()), xid);
  return source;
}

bool X11FrameSource::gone() {
  if (allWindows_) return false;
  if (monitorKey_) return !findMonitor(*display_, *monitorKey_).has_value();
  return !x11::describeWindow(*display_, xid_).ok();
}

std::unique_ptr<X11FrameSource> X11FrameSource::allWindows(const std::string& display) {
  auto opened = x11::Display::open(display);
  if (!opened) return nullptr;
  auto capture = x11::Capture::make(*opened.value());
  if (!capture) return nullptr;
  std::unique_ptr<X11FrameSource> source(
      new X11FrameSource(std::move(opened.value()), std::move(capture.value())));
  source->allWindows_ = true;
  source->watchScreen();
  return source;
}

namespace {

// The screen area that holds every visible window, cut to the screen; none when no window
// is visible.
std::optional<x11::Area> visibleWindowsArea(x11::Display& display) {
  auto windows = x11::listWindows(display);
  if (!windows) return std::nullopt;
  std::int32_t left = display.width(), top = display.height(), right = 0, bottom = 0;
  for (const x11::WindowInfo& w : windows.value()) {
    if (!w.mapped || w.width == 0 || w.height == 0) continue;
    left = std::min(left, std::max(w.x, 0));
    top = std::min(top, std::max(w.y, 0));
    right = std::max(
        right, std::min<std::int32_t>(w.x + static_cast<std::int32_t>(w.width), display.width()));
    bottom = std::max(bottom, std::min<std::int32_t>(w.y + static_cast<std::int32_t>(w.height),
                                                     display.height()));
  }
  if (right <= left || bottom <= top) return std::nullopt;
  return x11::Area{left, top, static_cast<std::uint32_t>(right - left),
                   static_cast<std::uint32_t>(bottom - top)};
}

}  // namespace

CaptureFailure X11FrameSource::capture(Captured& out) {
  x11::Area area;
  std::optional<std::pair<std::int32_t, std::int32_t>> windowOrigin;  // a window share's
  if (allWindows_) {
    const std::optional<x11::Area> all = visibleWindowsArea(*display_);
    if (!all) return CaptureFailure::unavailable;
    area = *all;
    out.side = {0, "Windows", area.x, area.y, "[]", {}};
    out.desktop = false;
  } else if (monitorKey_) {
    // A monitor that is gone ends the share; one that changed size is followed.
    const std::optional<x11::MonitorInfo> m = sharedMonitor();
    if (!m) return CaptureFailure::window_changed;
    area = {m->x, m->y, m->width, m->height};
    out.side = {m->key, "Desktop", m->x, m->y, "[]", {}};
    out.desktop = true;
  } else {
    auto window = x11::describeWindow(*display_, xid_);
    if (!window) return CaptureFailure::window_changed;
    if (!window->fits()) return CaptureFailure::unavailable;
    // The part of the window the screen shows.
    const std::int32_t left = std::max(window->x, 0);
    const std::int32_t top = std::max(window->y, 0);
    const std::int32_t right = std::min<std::int32_t>(
        window->x + static_cast<std::int32_t>(window->width), display_->width());
    const std::int32_t bottom = std::min<std::int32_t>(
        window->y + static_cast<std::int32_t>(window->height), display_->height());
    if (right <= left || bottom <= top) return CaptureFailure::unavailable;
    area = {left, top, static_cast<std::uint32_t>(right - left),
            static_cast<std::uint32_t>(bottom - top)};
    out.side = {window->xid, window->title, left, top, "[]", {}};
    windowOrigin = {window->x, window->y};
    out.desktop = false;
  }
  if (area.width > kMaxFrameWidth || area.height > kMaxFrameHeight) {
    return CaptureFailure::unavailable;
  }
  if (windowOrigin) {
    const x11::Area inWindow{area.x - windowOrigin->first, area.y - windowOrigin->second,
                             area.width, area.height};
    // The window's own pixels where X keeps them, read as far as drawn since the last time.
    const bool own = pixels_ && watch_ && captureArea(inWindow, out, xid_) == CaptureFailure::none;
    if (!own) {
      // Its own pixels whole, else the screen's with what covers the window blanked; the
      // frame writer compares them whole.
      if (!pixels_ || !capture_->grabWindow(xid_, inWindow, out.rgb)) {
        if (!capture_->grab(area, out.rgb)) return CaptureFailure::capture_failed;
        for (const x11::Area& part : x11::coveringAreas(*display_, xid_, area)) {
          blank(out.rgb, area, part);
        }
      }
      out.width = area.width;
      out.height = area.height;
      out.version = 0;
      out.changeKnown = false;
    }
  } else {
    const CaptureFailure failure = captureArea(area, out);
    if (failure != CaptureFailure::none) return failure;
  }
  out.cursor.clear();
  if (out.desktop) readCursor(out);
  return CaptureFailure::none;
}

std::optional<x11::MonitorInfo> X11FrameSource::sharedMonitor() {
  const auto now = Clock::now();
  if (!monitor_ || now - monitorRead_ >= kWholeEvery) {
    monitor_ = findMonitor(*display_, *monitorKey_);
    monitorRead_ = now;
  }
  return monitor_;
}

void X11FrameSource::readCursor(Captured& out) {
  // The viewer shows the shape over a desktop share only; without XFixes it has none.
  if (!watch_ || watch_->cursorChanged() || !cursorSerial_) {
    if (const auto shape = x11::currentCursor(*display_)) {
      if (cursorSerial_ != shape->serial) {
        cursorSerial_ = shape->serial;
        cursorText_ =
            cursorValue(shape->width, shape->height, shape->hotX, shape->hotY, shape->argb);
      }
    }
  }
  if (!cursorSerial_) return;
  out.cursor = cursorText_;
  out.cursorSerial = *cursorSerial_;
}

CaptureFailure X11FrameSource::captureArea(const x11::Area& area, Captured& out,
                                           xcb_window_t window) {
  const auto now = Clock::now();
  if (picture_.width() != area.width || picture_.height() != area.height) {
    picture_.reset(area.width, area.height);
    wholeNext_ = true;
  }
  // A window that moved shows the same pixels elsewhere: read it whole, most compare equal.
  bool whole = wholeNext_ || !watch_ || now - lastWhole_ >= kWholeEvery || !pictureArea_ ||
               pictureArea_->x != area.x || pictureArea_->y != area.y;
  if (whole) {
    // Drawing from now on is reported again; drawing before is in the picture read next.
    if (watch_) (void)watch_->take();
    auto raw = capture_->grabRaw(area, window);
    if (!raw) return CaptureFailure::capture_failed;
    picture_.update({0, 0, area.width, area.height}, raw.value());
    lastWhole_ = now;
    reads_.pixels += std::uint64_t{area.width} * area.height;
    reads_.wholePixels += std::uint64_t{area.width} * area.height;
  } else if (watch_->drawn()) {
    // The damage and the pixels it names at one moment of the screen.
    x11::ServerGrab grab(*display_);
    auto drawn = watch_->take();
    if (!drawn) {
      wholeNext_ = true;
      return CaptureFailure::capture_failed;
    }
    // Cut to the area; read in the watched window's coordinates, kept in the picture's.
    std::vector<x11::Area> reads;
    const std::int64_t right = std::int64_t{area.x} + area.width;
    const std::int64_t bottom = std::int64_t{area.y} + area.height;
    for (const x11::Area& d : drawn.value()) {
      const std::int64_t l = std::max<std::int64_t>(d.x, area.x);
      const std::int64_t t = std::max<std::int64_t>(d.y, area.y);
      const std::int64_t r = std::min<std::int64_t>(std::int64_t{d.x} + d.width, right);
      const std::int64_t b = std::min<std::int64_t>(std::int64_t{d.y} + d.height, bottom);
      if (r <= l || b <= t) continue;
      reads.push_back({static_cast<std::int32_t>(l), static_cast<std::int32_t>(t),
                       static_cast<std::uint32_t>(r - l), static_cast<std::uint32_t>(b - t)});
    }
    if (reads.size() > kMaxReadRects) {
      x11::Area box = reads.front();
      std::int32_t r = box.x + static_cast<std::int32_t>(box.width);
      std::int32_t b = box.y + static_cast<std::int32_t>(box.height);
      for (const x11::Area& a : reads) {
        box.x = std::min(box.x, a.x);
        box.y = std::min(box.y, a.y);
        r = std::max(r, a.x + static_cast<std::int32_t>(a.width));
        b = std::max(b, a.y + static_cast<std::int32_t>(a.height));
      }
      box.width = static_cast<std::uint32_t>(r - box.x);
      box.height = static_cast<std::uint32_t>(b - box.y);
      reads = {box};
    }
    if (!reads.empty()) {
      auto pixels = capture_->grabAll(reads, window);
      if (!pixels) {
        wholeNext_ = true;
        return CaptureFailure::capture_failed;
      }
      for (std::size_t i = 0; i < reads.size(); ++i) {
        const x11::Area& a = reads[i];
        picture_.update({static_cast<std::uint32_t>(a.x - area.x),
                         static_cast<std::uint32_t>(a.y - area.y), a.width, a.height},
                        pixels.value()[i]);
        reads_.pixels += std::uint64_t{a.width} * a.height;
      }
    }
  }
  wholeNext_ = false;
  pictureArea_ = area;
  picture_.commit();
  picture_.copyTo(out);
  return CaptureFailure::none;
}

}  // namespace host
