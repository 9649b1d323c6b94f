#include "host/host_replies.h"

#include <nlohmann/json.hpp>

#include "host/addresses.h"
#include "host/x11/monitors.h"
#include "host/x11/windows.h"

namespace host {

namespace {

std::string text(const nlohmann::json& reply) {
  return reply.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// What a failed request to the X server means to the user.
std::string x11Failure(x11::X11Error e) {
  switch (e) {
    case x11::X11Error::no_display:
      return failureReply(ShareError::desktop_unavailable);
    case x11::X11Error::window_gone:
      return failureReply(ShareError::window_unavailable);
    case x11::X11Error::no_extension:
    case x11::X11Error::request_failed:
    case x11::X11Error::outside_screen:
    case x11::X11Error::unsupported_visual:
      return failureReply(ShareError::capture_failed);
  }
  return failureReply(ShareError::capture_failed);
}

}  // namespace

std::string failureReply(ShareError e) {
  return text({{"ok", false}, {"error", std::string(code(e))}});
}

std::string uriReply(const std::string& uri) { return text({{"ok", true}, {"uri", uri}}); }

std::string windowsReply(const std::string& display) {
  auto opened = x11::Display::open(display);
  if (!opened) return x11Failure(opened.error());
  auto windows = x11::listWindows(*opened.value());
  if (!windows) return x11Failure(windows.error());
  nlohmann::json list = nlohmann::json::array();
  for (const x11::WindowInfo& w : windows.value()) {
    list.push_back({{"xid", w.xid}, {"title", w.title}, {"fits", w.fits()}});
  }
  return text({{"ok", true}, {"windows", std::move(list)}});
}

std::string monitorsReply(const std::string& display) {
  auto opened = x11::Display::open(display);
  if (!opened) return x11Failure(opened.error());
  auto monitors = x11::listMonitors(*opened.value());
  if (!monitors) return x11Failure(monitors.error());
  nlohmann::json list = nlohmann::json::array();
  for (const x11::MonitorInfo& m : monitors.value()) {
    list.push_back({{"key", m.key},
                    {"primary", m.primary},
                    {"size", {m.width, m.height}},
                    {"origin", {m.x, m.y}}});
  }
  return text({{"ok", true}, {"monitors", std::move(list)}});
}

std::string addressesReply() {
  nlohmann::json list = nlohmann::json::array();
  for (const Ipv4Address& a : localAddresses()) list.push_back(a.text);
  return text({{"ok", true}, {"addresses", std::move(list)}});
}

}  // namespace host
