/*
 * Answers what a capture or input layer must know about one window: its own pixels, what lies over
 * it, and whether the pointer or the keyboard reaches it. The pixels are kept by a Composite
 * redirection that lasts as long as its object. The other answers are worked out afresh from the
 * window tree on each call, and windows may change between their round trips. They share the walk
 * from a window up to the root, which ties a nested window to the one asked about.
 */
#include "host/x11/window_view.h"

#include <xcb/composite.h>

#include <algorithm>

namespace host::x11 {

namespace {

// The chain from `xid` up to the root's child holding it; empty when the window is gone.
std::vector<xcb_window_t> ancestry(Display& display, xcb_window_t xid) {
  // The chain starts with the window itself: a button inside a frame gives {button, frame}. The
  // root gives an empty chain.
  std::vector<xcb_window_t> chain;
  xcb_connection_t* c = display.connection();
  // The limit bounds the walk, as windows can be reparented between two queries.
  for (xcb_window_t w = xid; w != XCB_NONE && w != display.root() && chain.size() < 64;) {
    chain.push_back(w);
    ReplyPtr<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr));
    if (!tree) return {};
    w = tree->parent;
  }
  return chain;
}

// True for xid itself as well as for its descendants at any depth.
bool within(Display& display, xcb_window_t window, xcb_window_t xid) {
  const std::vector<xcb_window_t> chain = ancestry(display, window);
  return std::find(chain.begin(), chain.end(), xid) != chain.end();
}

}  // namespace

// Redirection gives the window storage of its own, so its contents stay complete where others
// cover it. Automatic mode has the server go on painting it to the screen.
std::unique_ptr<WindowPixels> WindowPixels::keep(Display& display, xcb_window_t xid) {
  xcb_connection_t* c = display.connection();
  const xcb_query_extension_reply_t* composite = xcb_get_extension_data(c, &xcb_composite_id);
  if (composite == nullptr || composite->present == 0) return nullptr;
  ReplyPtr<xcb_composite_query_version_reply_t> version(xcb_composite_query_version_reply(
      c, xcb_composite_query_version(c, XCB_COMPOSITE_MAJOR_VERSION, XCB_COMPOSITE_MINOR_VERSION),
      nullptr));
  if (!version) return nullptr;
  ReplyPtr<xcb_generic_error_t> error(xcb_request_check(
      c, xcb_composite_redirect_window_checked(c, xid, XCB_COMPOSITE_REDIRECT_AUTOMATIC)));
  if (!error) return std::unique_ptr<WindowPixels>(new WindowPixels(display, xid, true));
  // BadAccess: a compositing manager holds it redirected already.
  if (error->error_code == XCB_ACCESS) {
    // The pixels are kept by the other client's redirection, so the destructor must not undo one
    // that was never made here.
    return std::unique_ptr<WindowPixels>(new WindowPixels(display, xid, false));
  }
  return nullptr;
}

WindowPixels::~WindowPixels() {
  if (!ours_) return;
  xcb_composite_unredirect_window(display_.connection(), xid_, XCB_COMPOSITE_REDIRECT_AUTOMATIC);
  xcb_flush(display_.connection());
}

// Takes the area in root coordinates and returns the parts of it under higher top-level windows.
// Parts may overlap, since each window is clipped to the area separately.
std::vector<Area> coveringAreas(Display& display, xcb_window_t xid, const Area& area) {
  std::vector<Area> covered;
  const std::vector<xcb_window_t> chain = ancestry(display, xid);
  // Reporting the whole area as covered makes a vanished window hide everything rather than expose
  // what is now in its place.
  if (chain.empty()) return {area};  // gone: nothing of it is shown
  xcb_connection_t* c = display.connection();
  ReplyPtr<xcb_query_tree_reply_t> tree(
      xcb_query_tree_reply(c, xcb_query_tree(c, display.root()), nullptr));
  if (!tree) return {area};
  const xcb_window_t* children = xcb_query_tree_children(tree.get());
  const int count = xcb_query_tree_children_length(tree.get());
  // Bottom first: the ones after the shared window's top-level are above it.
  const auto top = std::find(children, children + count, chain.back());
  // The check keeps top + 1 from stepping past the end of the list.
  for (const xcb_window_t* w = top == children + count ? top : top + 1; w < children + count; ++w) {
    ReplyPtr<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, *w), nullptr));
    // Unmapped and input-only windows put no pixels on the screen, and one destroyed since the
    // tree was read has no attributes to return.
    if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE ||
        attributes->_class == XCB_WINDOW_CLASS_INPUT_ONLY) {
      continue;
    }
    ReplyPtr<xcb_get_geometry_reply_t> g(
        xcb_get_geometry_reply(c, xcb_get_geometry(c, *w), nullptr));
    if (!g) continue;
    // Geometry gives the outer corner but a size without borders, so two borders are added. An
    // area from x 100, 200 wide, under a window at x 250, 100 wide with border 2, gives left 250
    // and right min(300, 354) = 300: 50 pixels are covered. A window starting at 300 gives no
    // width and is dropped.
    const std::int32_t left = std::max<std::int32_t>(area.x, g->x);
    const std::int32_t topEdge = std::max<std::int32_t>(area.y, g->y);
    const std::int32_t right = std::min<std::int32_t>(
        area.x + static_cast<std::int32_t>(area.width), g->x + g->width + 2 * g->border_width);
    const std::int32_t bottom = std::min<std::int32_t>(
        area.y + static_cast<std::int32_t>(area.height), g->y + g->height + 2 * g->border_width);
    if (right > left && bottom > topEdge) {
      covered.push_back({left, topEdge, static_cast<std::uint32_t>(right - left),
                         static_cast<std::uint32_t>(bottom - topEdge)});
    }
  }
  return covered;
}

bool windowAt(Display& display, xcb_window_t xid, std::int32_t x, std::int32_t y) {
  xcb_connection_t* c = display.connection();
  xcb_window_t deepest = display.root();
  // Down the hierarchy: each step names the topmost mapped child holding the point.
  for (int depth = 0; depth < 64; ++depth) {
    ReplyPtr<xcb_translate_coordinates_reply_t> step(xcb_translate_coordinates_reply(
        c,
        xcb_translate_coordinates(c, display.root(), deepest, static_cast<std::int16_t>(x),
                                  static_cast<std::int16_t>(y)),
        nullptr));
    if (!step) return false;
    if (step->child == XCB_NONE) break;
    deepest = step->child;
  }
  // Over bare background the search ends at the root, whose chain is empty, so the answer is
  // false.
  return within(display, deepest, xid);
}

bool hasKeyboard(Display& display, xcb_window_t xid) {
  xcb_connection_t* c = display.connection();
  ReplyPtr<xcb_get_input_focus_reply_t> focus(
      xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
  if (!focus || focus->focus == XCB_NONE) return false;
  if (focus->focus == XCB_INPUT_FOCUS_POINTER_ROOT || focus->focus == display.root()) {
    // Keys go to the window under the pointer.
    ReplyPtr<xcb_query_pointer_reply_t> pointer(
        xcb_query_pointer_reply(c, xcb_query_pointer(c, display.root()), nullptr));
    return pointer && windowAt(display, xid, pointer->root_x, pointer->root_y);
  }
  // Toolkits often put the focus on an inner window, so its ancestors are searched for xid too.
  return within(display, focus->focus, xid);
}

}  // namespace host::x11
