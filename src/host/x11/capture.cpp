/*
 * Turns areas of the root or of a window into pointers to 32-bit pixels, after make has checked
 * that the screen stores them so. The grabbing methods all end in grabAll: grab and grabWindow
 * through grabRgb, which converts to RGB, and grabRaw with a list of one area. grabAll checks the
 * bounds first, then reads through the shared segment, or with plain GetImage when there is no
 * segment, it is too small or a request failed. Its pointers lead into the segment or into plain_,
 * so the next grab may overwrite or free what they point to.
 */
#include "host/x11/capture.h"

#include <sys/ipc.h>
#include <sys/shm.h>
#include <xcb/shm.h>

#include <atomic>
#include <cstdio>
#include <cstring>

#include "host/bgrx_pixels.h"

namespace host::x11 {

namespace {

// Said once a process: every capture after it costs a copy through the socket.
void sayNoSharedMemory(const char* why) {
  // exchange gives back the old value, so one caller prints even when several threads arrive
  // together.
  static std::atomic<bool> said{false};
  if (said.exchange(true)) return;
  std::fprintf(stderr, "orvix host: screen capture without shared memory (%s)\n", why);
}

// The conversion to RGB and the four bytes a pixel rest on this: a little-endian word with red at
// 0xFF0000 lies in memory as blue, green, red, unused.
bool trueColour32(Display& display) {
  const xcb_setup_t* setup = xcb_get_setup(display.connection());
  if (setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST || display.depth() != 24) return false;
  bool bpp32 = false;
  for (auto f = xcb_setup_pixmap_formats_iterator(setup); f.rem > 0; xcb_format_next(&f)) {
    // Depth counts the bits that carry colour, the pixmap format those stored; depth 24 packed in
    // 24 bits would break the 4-byte step.
    if (f.data->depth == 24) bpp32 = f.data->bits_per_pixel == 32;
  }
  if (!bpp32) return false;
  xcb_screen_t* screen = xcb_setup_roots_iterator(setup).data;
  for (auto d = xcb_screen_allowed_depths_iterator(screen); d.rem > 0; xcb_depth_next(&d)) {
    for (auto v = xcb_depth_visuals_iterator(d.data); v.rem > 0; xcb_visualtype_next(&v)) {
      if (v.data->visual_id != screen->root_visual) continue;
      return v.data->_class == XCB_VISUAL_CLASS_TRUE_COLOR && v.data->red_mask == 0xFF0000 &&
             v.data->green_mask == 0xFF00 && v.data->blue_mask == 0xFF;
    }
  }
  return false;
}

// An area of a window: its own coordinates, within what a request can name.
bool windowArea(const Area& area) {
  // The window's real size is left to the server. The limit keeps the far edge within a signed
  // 16-bit coordinate: x 32000 with width 767 ends at 32767 and passes, width 768 does not. The
  // sums are 64-bit, so a huge width cannot wrap.
  return area.width >= 1 && area.height >= 1 && area.x >= 0 && area.y >= 0 &&
         area.x + std::int64_t{area.width} <= 0x7FFF &&
         area.y + std::int64_t{area.height} <= 0x7FFF;
}

// The signs are tested before the casts, which would turn a negative x into a huge number. On a
// screen 1920 wide, x 1900 passes with width 20 and fails with 21.
bool inside(const Display& display, const Area& area) {
  return area.width >= 1 && area.height >= 1 && area.x >= 0 && area.y >= 0 &&
         static_cast<std::uint64_t>(area.x) + area.width <= display.width() &&
         static_cast<std::uint64_t>(area.y) + area.height <= display.height();
}

}  // namespace

Result<std::unique_ptr<Capture>> Capture::make(Display& display, bool useShm) {
  if (!trueColour32(display)) return X11Error::unsupported_visual;
  std::unique_ptr<Capture> capture(new Capture(display));
  if (useShm) {
    const xcb_query_extension_reply_t* shm =
        xcb_get_extension_data(display.connection(), &xcb_shm_id);
    // Either failure leaves segment_ at 0 and the capture usable: grabAll then sends plain
    // requests.
    if (shm == nullptr || !shm->present) {
      sayNoSharedMemory("the X server has no MIT-SHM");
    } else if (!capture->attachShm(std::size_t{display.width()} * display.height() * 4)) {
      sayNoSharedMemory("the segment could not be attached");
    }
  }
  return capture;
}

Capture::~Capture() { detachShm(); }

// The members are set only once both sides have attached, so an early return leaves the capture
// without shared memory.
bool Capture::attachShm(std::size_t bytes) {
  const int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
  if (id < 0) return false;
  // Writable on both sides: the server writes each picture into it.
  void* memory = shmat(id, nullptr, 0);
  if (memory == reinterpret_cast<void*>(-1)) {
    // A System V segment outlives its process unless it is removed.
    shmctl(id, IPC_RMID, nullptr);
    return false;
  }
  xcb_connection_t* c = display_.connection();
  const xcb_shm_seg_t segment = xcb_generate_id(c);
  ReplyPtr<xcb_generic_error_t> error(
      xcb_request_check(c, xcb_shm_attach_checked(c, segment, static_cast<std::uint32_t>(id), 0)));
  // Marked for removal now: it goes away once both sides have detached.
  shmctl(id, IPC_RMID, nullptr);
  // The request check waited for the server's answer, so the removal mark cannot overtake the
  // attach. After a refusal this shmdt drops the last attachment, and the segment goes.
  if (error) {
    shmdt(memory);
    return false;
  }
  segment_ = segment;
  memory_ = memory;
  capacity_ = bytes;
  return true;
}

void Capture::detachShm() {
  // grabAll may have detached already when the destructor calls this.
  if (segment_ == 0) return;
  xcb_shm_detach(display_.connection(), segment_);
  xcb_flush(display_.connection());
  shmdt(memory_);
  segment_ = 0;
  memory_ = nullptr;
  capacity_ = 0;
}

Status Capture::grab(const Area& area, std::vector<std::uint8_t>& rgb) {
  return grabRgb(area, XCB_NONE, rgb);
}

Status Capture::grabWindow(xcb_window_t window, const Area& area, std::vector<std::uint8_t>& rgb) {
  return grabRgb(area, window, rgb);
}

Status Capture::grabRgb(const Area& area, xcb_window_t window, std::vector<std::uint8_t>& rgb) {
  auto raw = grabRaw(area, window);
  if (!raw) return raw.error();
  // Reached only after a successful read, so a failed grab leaves rgb as it was.
  rgb.resize(std::size_t{area.width} * area.height * 3);
  bgrxToRgb(raw.value(), std::size_t{area.width} * area.height, rgb.data());
  return {};
}

Result<const std::uint8_t*> Capture::grabRaw(const Area& area, xcb_window_t window) {
  auto pixels = grabAll({area}, window);
  if (!pixels) return pixels.error();
  return pixels.value().front();
}

// All requests go out before the first reply is awaited. One bad area fails the whole call; an
// empty list gives an empty result.
Result<std::vector<const std::uint8_t*>> Capture::grabAll(const std::vector<Area>& areas,
                                                          xcb_window_t window) {
  const xcb_drawable_t drawable = window == XCB_NONE ? display_.root() : window;
  std::size_t bytes = 0;
  for (const Area& a : areas) {
    if (window == XCB_NONE ? !inside(display_, a) : !windowArea(a)) {
      return X11Error::outside_screen;
    }
    bytes += std::size_t{a.width} * a.height * 4;
  }
  // Separate areas inside the screen cannot add up to more than the screen, so a larger sum means
  // overlap: on 100 × 100 pixels the limit is 40000 bytes, and two full areas make 80000.
  if (window == XCB_NONE && bytes > std::size_t{display_.width()} * display_.height() * 4) {
    return X11Error::outside_screen;  // overlapping areas
  }
  xcb_connection_t* c = display_.connection();
  std::vector<const std::uint8_t*> pixels;
  pixels.reserve(areas.size());
  // A window's areas may add up to more than one screen, the segment's size; they take the plain
  // path.
  if (segment_ != 0 && bytes <= capacity_) {
    std::vector<xcb_shm_get_image_cookie_t> cookies;
    cookies.reserve(areas.size());
    std::size_t offset = 0;
    for (const Area& a : areas) {
      cookies.push_back(xcb_shm_get_image(
          c, drawable, static_cast<std::int16_t>(a.x), static_cast<std::int16_t>(a.y),
          static_cast<std::uint16_t>(a.width), static_cast<std::uint16_t>(a.height), ~0u,
          XCB_IMAGE_FORMAT_Z_PIXMAP, segment_, static_cast<std::uint32_t>(offset)));
      // The pictures lie back to back: areas of 10 × 10 and 20 × 5 take 400 bytes each, at offsets
      // 0 and 400.
      pixels.push_back(static_cast<const std::uint8_t*>(memory_) + offset);
      offset += std::size_t{a.width} * a.height * 4;
    }
    // 32-bit pixels only (a window may have a visual of its own).
    bool all = true;
    // Each reply is fetched even after a failure, and a picture is complete in the segment only
    // once its reply is here.
    for (const auto& cookie : cookies) {
      ReplyPtr<xcb_shm_get_image_reply_t> reply(xcb_shm_get_image_reply(c, cookie, nullptr));
      all = all && reply != nullptr && (reply->depth == 24 || reply->depth == 32);
    }
    if (all) return pixels;
    // The root's pictures failing means the server refused the segment: plain requests
    // from now on. A window's may fail for the window alone.
    if (window == XCB_NONE) {
      detachShm();
      sayNoSharedMemory("the X server refused the segment");
    }
    // These pointers lead into the segment, which may just have been unmapped.
    pixels.clear();
  }
  // One request an area: the server answers it at one moment (an area read in bands could
  // show a drawing half done).
  std::vector<xcb_get_image_cookie_t> cookies;
  cookies.reserve(areas.size());
  for (const Area& a : areas) {
    cookies.push_back(xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, drawable,
                                    static_cast<std::int16_t>(a.x), static_cast<std::int16_t>(a.y),
                                    static_cast<std::uint16_t>(a.width),
                                    static_cast<std::uint16_t>(a.height), ~0u));
  }
  // The replies own their pixels, so pointers from an earlier plain grab end here.
  plain_.clear();
  bool all = true;
  for (std::size_t i = 0; i < areas.size(); ++i) {
    plain_.emplace_back(xcb_get_image_reply(c, cookies[i], nullptr));
    const auto& reply = plain_.back();
    // Callers read width × height × 4 bytes, so a shorter reply counts as a failure.
    all = all && reply != nullptr && (reply->depth == 24 || reply->depth == 32) &&
          static_cast<std::size_t>(xcb_get_image_data_length(reply.get())) >=
              std::size_t{areas[i].width} * areas[i].height * 4;
    pixels.push_back(reply ? xcb_get_image_data(reply.get()) : nullptr);
  }
  if (!all) return X11Error::request_failed;
  return pixels;
}

}  // namespace host::x11
