// host_start_ai as the application calls it: liborvix_windows.so loaded with dlopen, an AI
// share of an Xvfb window with the user's kept certificate, taken by the agent library,
// and ended by host_stop.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "agent/agent.h"
#include "net/buffered_reader.h"
#include "support/temp_folder.h"
#include "xvfb_server.h"

namespace {

using nlohmann::json;

struct Library {
  void* handle = dlopen(ORVIX_WINDOWS_PATH, RTLD_NOW | RTLD_LOCAL);
  template <class F>
  F entry(const char* name) const {
    return reinterpret_cast<F>(dlsym(handle, name));
  }
  json startAi(std::uint32_t xid, std::uint32_t ipv4, std::uint32_t flags) const {
    using StartAi = char* (*)(std::uint32_t, std::uint32_t, std::uint32_t);
    char* text = entry<StartAi>("host_start_ai")(xid, ipv4, flags);
    EXPECT_NE(text, nullptr);
    if (text == nullptr) return nullptr;
    json reply = json::parse(text, nullptr, false);
    entry<void (*)(char*)>("host_free")(text);
    return reply;
  }
  int active() const { return entry<std::int32_t (*)()>("host_active")(); }
  void stop() const { entry<void (*)()>("host_stop")(); }
};

// Whether a socket listens on `port` of exactly 127.0.0.1 (and of no other address).
bool listensOnLoopbackOnly(std::uint16_t port) {
  std::ifstream table("/proc/net/tcp");
  std::string line;
  std::getline(table, line);
  char wanted[16];
  std::snprintf(wanted, sizeof wanted, ":%04X", port);
  int loopback = 0;
  int other = 0;
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string slot, local, remote, state;
    fields >> slot >> local >> remote >> state;
    if (state != "0A" || local.size() < 5 || local.substr(local.size() - 5) != wanted) continue;
    (local.rfind("0100007F:", 0) == 0 ? loopback : other) += 1;
  }
  return loopback == 1 && other == 0;
}

TEST(HostLibraryAi, StartsAnAiShareOfAWindowUntilStopped) {
  hosttest::XvfbServer server("320x240x24");
  ASSERT_FALSE(server.display().empty());
  test_support::TempFolder data;
  ::setenv("DISPLAY", server.display().c_str(), 1);
  ::setenv("LOCALAPPDATA", data.path().c_str(), 1);
  for (const char* name : {"DBUS_SESSION_BUS_ADDRESS", "AT_SPI_BUS_ADDRESS"}) ::unsetenv(name);
  Library lib;
  ASSERT_NE(lib.handle, nullptr) << dlerror();

  xcb_connection_t* c = xcb_connect(server.display().c_str(), nullptr);
  ASSERT_EQ(xcb_connection_has_error(c), 0);
  const xcb_window_t window = xcb_generate_id(c);
  xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 10, 10, 64, 48, 0,
                    XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
  xcb_map_window(c, window);
  std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));

  // Refusals: a window that does not exist, an address an agent may not be invited to, one
  // that cannot be listened on.
  const struct {
    std::uint32_t xid;
    std::uint32_t ipv4;
    const char* error;
  } refusals[] = {
      {0x7FFFFFFF, 0x7F000001, "window_unavailable"},
      {window, 0x08080808, "invalid_bind"},
      {window, 0xA9FE0101, "invalid_bind"},
      {window, 0, "invalid_bind"},
      {window, 0x0AFFFFFE, "bind_failed"},  // a private address this PC does not have
  };
  for (const auto& r : refusals) {
    EXPECT_EQ(lib.startAi(r.xid, r.ipv4, 0), json({{"error", r.error}, {"ok", false}}));
  }
  EXPECT_EQ(lib.active(), 0);

  const json started = lib.startAi(window, 0x7F000001, 1);
  ASSERT_EQ(started["ok"], true) << started.dump();
  const std::string uri = started["uri"];
  std::smatch parts;
  ASSERT_TRUE(std::regex_match(
      uri, parts,
      std::regex("orvix\\+ai://127\\.0\\.0\\.1:([0-9]+)#([0-9a-f]{64})\\.[0-9a-f]{64}")))
      << uri;
  EXPECT_EQ(lib.active(), 1);
  EXPECT_TRUE(listensOnLoopbackOnly(static_cast<std::uint16_t>(std::stoi(parts[1]))));

  net::MemorySource line(uri + "\n");
  net::BufferedReader reader(line);
  auto agent = agent::Agent::from_source("--invite-stdin", reader);
  ASSERT_TRUE(agent.ok()) << agent.error().message;
  const auto seen = agent.value().observe();
  ASSERT_TRUE(seen.ok()) << seen.error().message;
  EXPECT_EQ(seen.value().frame.width, 64u);
  EXPECT_EQ((*seen.value().frame.window)["xid"], window);

  // The same kept certificate next time: the pin stays.
  const json again = lib.startAi(window, 0x7F000001, 0);
  ASSERT_EQ(again["ok"], true);
  EXPECT_NE(again["uri"].get<std::string>().find("#" + parts[2].str() + "."), std::string::npos);
  EXPECT_FALSE(agent.value().observe().ok());  // the earlier share ended

  lib.stop();
  EXPECT_EQ(lib.active(), 0);
  xcb_disconnect(c);
  ::unsetenv("DISPLAY");
  ::unsetenv("LOCALAPPDATA");
}

}  // namespace
