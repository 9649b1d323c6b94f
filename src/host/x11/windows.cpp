#include "host/x11/windows.h"

#include <cstring>

#include "host/utf8_scan.h"

namespace host::x11 {

namespace {

// A property's bytes, or none when the window lacks it.
std::optional<std::string> textProperty(Display& display, xcb_window_t window, xcb_atom_t name,
                                        xcb_atom_t type) {
  const xcb_get_property_cookie_t cookie =
      xcb_get_property(display.connection(), 0, window, name, type, 0, 1 << 16);
  ReplyPtr<xcb_get_property_reply_t> reply(
      xcb_get_property_reply(display.connection(), cookie, nullptr));
  if (!reply || reply->type == XCB_ATOM_NONE || reply->format != 8) return std::nullopt;
  const auto* bytes = static_cast<const char*>(xcb_get_property_value(reply.get()));
  return std::string(bytes, static_cast<std::size_t>(xcb_get_property_value_length(reply.get())));
}

// `bytes` with every byte that does not belong to valid UTF-8 replaced by U+FFFD: a
// window's title is whatever its program wrote.
std::string validUtf8(const std::string& bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();) {
    if (const std::optional<Utf8Sequence> sequence = utf8At(bytes, i)) {
      out.append(bytes, i, sequence->length);
      i += sequence->length;
    } else {
      out += "\xEF\xBF\xBD";
      ++i;
    }
  }
  return out;
}

std::string title(Display& display, xcb_window_t window) {
  const xcb_atom_t utf8 = display.atom("UTF8_STRING");
  if (auto name = textProperty(display, window, display.atom("_NET_WM_NAME"), utf8)) {
    return validUtf8(*name);
  }
  // WM_NAME in Latin-1 (STRING); other encodings are passed on only when plain ASCII.
  const xcb_get_property_cookie_t cookie = xcb_get_property(
      display.connection(), 0, window, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 1 << 16);
  ReplyPtr<xcb_get_property_reply_t> reply(
      xcb_get_property_reply(display.connection(), cookie, nullptr));
  if (!reply || reply->format != 8) return {};
  const auto* bytes = static_cast<const unsigned char*>(xcb_get_property_value(reply.get()));
  const auto length = static_cast<std::size_t>(xcb_get_property_value_length(reply.get()));
  std::string text;
  for (std::size_t i = 0; i < length; ++i) {
    const unsigned char c = bytes[i];
    if (c < 0x80) {
      text.push_back(static_cast<char>(c));
    } else if (reply->type == XCB_ATOM_STRING) {
      text.push_back(static_cast<char>(0xC0 | (c >> 6)));
      text.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      text.push_back('?');
    }
  }
  return text;
}

std::vector<xcb_window_t> clientList(Display& display) {
  const xcb_get_property_cookie_t cookie =
      xcb_get_property(display.connection(), 0, display.root(), display.atom("_NET_CLIENT_LIST"),
                       XCB_ATOM_WINDOW, 0, 1 << 16);
  ReplyPtr<xcb_get_property_reply_t> reply(
      xcb_get_property_reply(display.connection(), cookie, nullptr));
  std::vector<xcb_window_t> windows;
  if (reply && reply->type == XCB_ATOM_WINDOW && reply->format == 32) {
    const auto* ids = static_cast<const xcb_window_t*>(xcb_get_property_value(reply.get()));
    windows.assign(ids, ids + xcb_get_property_value_length(reply.get()) / 4);
  }
  return windows;
}

}  // namespace

Result<WindowInfo> describeWindow(Display& display, xcb_window_t xid) {
  xcb_connection_t* c = display.connection();
  const auto attributesCookie = xcb_get_window_attributes(c, xid);
  const auto geometryCookie = xcb_get_geometry(c, xid);
  const auto placeCookie = xcb_translate_coordinates(c, xid, display.root(), 0, 0);
  ReplyPtr<xcb_get_window_attributes_reply_t> attributes(
      xcb_get_window_attributes_reply(c, attributesCookie, nullptr));
  ReplyPtr<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(c, geometryCookie, nullptr));
  ReplyPtr<xcb_translate_coordinates_reply_t> place(
      xcb_translate_coordinates_reply(c, placeCookie, nullptr));
  if (!attributes || !geometry || !place) return X11Error::window_gone;
  WindowInfo info;
  info.xid = xid;
  info.title = title(display, xid);
  info.x = place->dst_x;
  info.y = place->dst_y;
  info.width = geometry->width;
  info.height = geometry->height;
  info.mapped = attributes->map_state == XCB_MAP_STATE_VIEWABLE;
  return info;
}

Result<std::vector<WindowInfo>> listWindows(Display& display) {
  std::vector<xcb_window_t> ids = clientList(display);
  if (ids.empty()) {
    // No window manager: the top-level windows themselves.
    ReplyPtr<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(
        display.connection(), xcb_query_tree(display.connection(), display.root()), nullptr));
    if (!tree) return X11Error::request_failed;
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    ids.assign(children, children + xcb_query_tree_children_length(tree.get()));
  }
  std::vector<WindowInfo> windows;
  for (const xcb_window_t id : ids) {
    Result<WindowInfo> info = describeWindow(display, id);
    if (!info) continue;  // gone between the list and the question
    windows.push_back(std::move(info.value()));
  }
  return windows;
}

}  // namespace host::x11
