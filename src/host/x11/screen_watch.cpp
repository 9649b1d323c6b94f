/*
 * Follows drawing and pointer-shape changes through server notices instead of by reading the
 * screen. Setup creates a damage object and a region on the caller's connection, and both queries
 * drain that connection's event queue into two flags. The drawing flag stays set until the damage
 * is taken, while the pointer flag is cleared by the query that reports it. Taking moves the
 * server's accumulated damage into the region and reads it back as rectangles. A separate scope
 * object grabs the server around such a sequence.
 */
#include "host/x11/screen_watch.h"

#include <xcb/damage.h>
#include <xcb/xfixes.h>

namespace host::x11 {

Result<std::unique_ptr<ScreenWatch>> ScreenWatch::make(Display& display, xcb_window_t window) {
  xcb_connection_t* c = display.connection();
  const xcb_query_extension_reply_t* damage = xcb_get_extension_data(c, &xcb_damage_id);
  const xcb_query_extension_reply_t* xfixes = xcb_get_extension_data(c, &xcb_xfixes_id);
  if (damage == nullptr || !damage->present || xfixes == nullptr || !xfixes->present) {
    return X11Error::no_extension;
  }
  // Each extension must be told the client's version before its first use.
  ReplyPtr<xcb_xfixes_query_version_reply_t> fixesVersion(
      xcb_xfixes_query_version_reply(c, xcb_xfixes_query_version(c, 4, 0), nullptr));
  ReplyPtr<xcb_damage_query_version_reply_t> damageVersion(
      xcb_damage_query_version_reply(c, xcb_damage_query_version(c, 1, 1), nullptr));
  if (!fixesVersion || fixesVersion->major_version < 2 || !damageVersion ||
      (damageVersion->major_version == 1 && damageVersion->minor_version < 1)) {
    return X11Error::no_extension;
  }
  // Built before the requests below, so that an early return releases the region through the
  // destructor.
  std::unique_ptr<ScreenWatch> watch(new ScreenWatch(display));
  // The server assigns each extension its event base, so event types are known only as offsets
  // from it.
  watch->damageEvent_ = damage->first_event;
  watch->xfixesEvent_ = xfixes->first_event;
  watch->region_ = xcb_generate_id(c);
  xcb_xfixes_create_region(c, watch->region_, 0, nullptr);
  watch->damage_ = xcb_generate_id(c);
  // Waits for the server's verdict, since a window that has gone shows up only as an error to this
  // request.
  ReplyPtr<xcb_generic_error_t> error(xcb_request_check(
      c, xcb_damage_create_checked(c, watch->damage_, window == XCB_NONE ? display.root() : window,
                                   XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY)));
  if (error) {
    // Zero tells the destructor that there is no damage object to destroy.
    watch->damage_ = 0;
    return X11Error::request_failed;
  }
  xcb_xfixes_select_cursor_input(c, display.root(), XCB_XFIXES_CURSOR_NOTIFY_MASK_DISPLAY_CURSOR);
  xcb_flush(c);
  return watch;
}

ScreenWatch::~ScreenWatch() {
  xcb_connection_t* c = display_.connection();
  if (damage_ != 0) xcb_damage_destroy(c, damage_);
  xcb_xfixes_select_cursor_input(c, display_.root(), 0);
  xcb_xfixes_destroy_region(c, region_);
  xcb_flush(c);
}

void ScreenWatch::readEvents() {
  while (xcb_generic_event_t* event = xcb_poll_for_event(display_.connection())) {
    // The top bit marks events sent by another client; masking it leaves the plain event code.
    const std::uint8_t type = event->response_type & 0x7F;
    if (type == damageEvent_ + XCB_DAMAGE_NOTIFY) drawn_ = true;
    if (type == xfixesEvent_ + XCB_XFIXES_CURSOR_NOTIFY) cursorChanged_ = true;
    std::free(event);  // errors of requests sent unchecked end here too
  }
}

bool ScreenWatch::drawn() {
  readEvents();
  return drawn_;
}

bool ScreenWatch::cursorChanged() {
  readEvents();
  const bool changed = cursorChanged_;
  cursorChanged_ = false;
  return changed;
}

Result<std::vector<Area>> ScreenWatch::take() {
  xcb_connection_t* c = display_.connection();
  drawn_ = false;
  // With no repair region given, this empties the damage and stores what it held in region_. It
  // also re-arms the notice, which comes only when empty damage becomes non-empty.
  xcb_damage_subtract(c, damage_, XCB_NONE, region_);
  ReplyPtr<xcb_xfixes_fetch_region_reply_t> reply(
      xcb_xfixes_fetch_region_reply(c, xcb_xfixes_fetch_region(c, region_), nullptr));
  if (!reply) {
    drawn_ = true;  // read everything next time
    return X11Error::request_failed;
  }
  const xcb_rectangle_t* rects = xcb_xfixes_fetch_region_rectangles(reply.get());
  const int count = xcb_xfixes_fetch_region_rectangles_length(reply.get());
  std::vector<Area> areas;
  areas.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    areas.push_back({rects[i].x, rects[i].y, rects[i].width, rects[i].height});
  }
  return areas;
}

ServerGrab::ServerGrab(Display& display) : display_(display) {
  xcb_grab_server(display.connection());
}

ServerGrab::~ServerGrab() {
  // Ungrabbing is only queued by xcb; without the flush the other clients would stay blocked until
  // something else sent the buffer.
  xcb_ungrab_server(display_.connection());
  xcb_flush(display_.connection());
}

}  // namespace host::x11
