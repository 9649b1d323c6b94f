/*
 * Asks the server through XFixes for the pointer's picture and copies it into a CursorShape that
 * owns its pixels. The version exchange comes first in each call, and a failed step returns an
 * error, never a partly filled shape.
 */
#include "host/x11/cursor.h"

#include <xcb/xfixes.h>

namespace host::x11 {

Result<CursorShape> currentCursor(Display& display) {
  xcb_connection_t* c = display.connection();
  const xcb_query_extension_reply_t* xfixes = xcb_get_extension_data(c, &xcb_xfixes_id);
  if (xfixes == nullptr || !xfixes->present) return X11Error::no_extension;
  // The client must announce its version before using the extension.
  ReplyPtr<xcb_xfixes_query_version_reply_t> version(
      xcb_xfixes_query_version_reply(c, xcb_xfixes_query_version(c, 4, 0), nullptr));
  if (!version || version->major_version < 2) return X11Error::no_extension;
  ReplyPtr<xcb_xfixes_get_cursor_image_reply_t> image(
      xcb_xfixes_get_cursor_image_reply(c, xcb_xfixes_get_cursor_image(c), nullptr));
  if (!image) return X11Error::request_failed;
  CursorShape shape;
  shape.serial = image->cursor_serial;
  shape.width = image->width;
  shape.height = image->height;
  shape.hotX = image->xhot;
  shape.hotY = image->yhot;
  shape.x = image->x;
  shape.y = image->y;
  const std::uint32_t* pixels = xcb_xfixes_get_cursor_image_cursor_image(image.get());
  // The pixels lie inside the reply, which is freed on return, so they are copied; a 24 × 24
  // cursor gives 576 values.
  shape.argb.assign(pixels, pixels + xcb_xfixes_get_cursor_image_cursor_image_length(image.get()));
  return shape;
}

}  // namespace host::x11
