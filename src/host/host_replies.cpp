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

}  // namespace

std::string failureReply(std::string_view code) {
  return text({{"ok", false}, {"error", std::string(code)}});
}

std::string uriReply(const std::string& uri) { return text({{"ok", true}, {"uri", uri}}); }

std::string windowsReply(const std::string& display) {
  auto opened = x11::Display::open(display);
  if (!opened) return failureReply(x11::code(opened.error()));
  auto windows = x11::listWindows(*opened.value());
  if (!windows) return failureReply(x11::code(windows.error()));
  nlohmann::json list = nlohmann::json::array();
  for (const x11::WindowInfo& w : windows.value()) {
    list.push_back({{"xid", w.xid}, {"title", w.title}, {"fits", w.fits()}});
  }
  return text({{"ok", true}, {"windows", std::move(list)}});
}

std::string monitorsReply(const std::string& display) {
  auto opened = x11::Display::open(display);
  if (!opened) return failureReply(x11::code(opened.error()));
  auto monitors = x11::listMonitors(*opened.value());
  if (!monitors) return failureReply(x11::code(monitors.error()));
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
