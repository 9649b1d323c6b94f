/*
 * Turns the RandR monitor list into plain records, falling back to one record for the whole screen
 * so that the result is never empty and has a primary entry.
 */
#include "host/x11/monitors.h"

#include <xcb/randr.h>

namespace host::x11 {

Result<std::vector<MonitorInfo>> listMonitors(Display& display) {
  xcb_connection_t* c = display.connection();
  std::vector<MonitorInfo> monitors;
  const xcb_query_extension_reply_t* randr = xcb_get_extension_data(c, &xcb_randr_id);
  if (randr != nullptr && randr->present) {
    ReplyPtr<xcb_randr_get_monitors_reply_t> reply(
        xcb_randr_get_monitors_reply(c, xcb_randr_get_monitors(c, display.root(), 1), nullptr));
    if (reply) {
      for (auto it = xcb_randr_get_monitors_monitors_iterator(reply.get()); it.rem > 0;
           xcb_randr_monitor_info_next(&it)) {
        const xcb_randr_monitor_info_t& m = *it.data;
        if (m.width == 0 || m.height == 0) continue;
        monitors.push_back({m.name, m.primary != 0, m.width, m.height, m.x, m.y});
      }
    }
  }
  // Also reached when the RandR request failed or each monitor had a zero side. Key 0 is X's None
  // atom, which names no monitor.
  if (monitors.empty()) {
    monitors.push_back({0, true, display.width(), display.height(), 0, 0});
  }
  bool anyPrimary = false;
  for (const MonitorInfo& m : monitors) anyPrimary = anyPrimary || m.primary;
  // front() is valid here because the fallback above has filled an empty list.
  if (!anyPrimary) monitors.front().primary = true;
  return monitors;
}

}  // namespace host::x11
