// liborvix_windows.so as the application sees it: loaded with dlopen, its list entries
// answering JSON texts against a private Xvfb.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include <nlohmann/json.hpp>

#include "xvfb_server.h"

namespace {

using Text = char* (*)();
using Free = void (*)(char*);

struct Library {
  void* handle = dlopen(ORVIX_WINDOWS_PATH, RTLD_NOW | RTLD_LOCAL);
  template <class F>
  F entry(const char* name) const {
    return reinterpret_cast<F>(dlsym(handle, name));
  }
  // Calls a text entry and frees its reply.
  nlohmann::json call(const char* name) const {
    char* text = entry<Text>(name)();
    EXPECT_NE(text, nullptr) << name;
    if (text == nullptr) return nullptr;
    nlohmann::json reply = nlohmann::json::parse(text, nullptr, false);
    entry<Free>("host_free")(text);
    return reply;
  }
};

TEST(HostLibrary, ListEntriesAnswerForTheDisplay) {
  hosttest::XvfbServer server("800x600x24");
  ASSERT_FALSE(server.display().empty());
  ::setenv("DISPLAY", server.display().c_str(), 1);
  Library lib;
  ASSERT_NE(lib.handle, nullptr) << dlerror();

  const nlohmann::json monitors = lib.call("host_monitors");
  ASSERT_EQ(monitors["ok"], true);
  ASSERT_EQ(monitors["monitors"].size(), 1u);
  EXPECT_EQ(monitors["monitors"][0]["size"], nlohmann::json({800, 600}));
  EXPECT_EQ(monitors["monitors"][0]["origin"], nlohmann::json({0, 0}));
  EXPECT_EQ(monitors["monitors"][0]["primary"], true);
  EXPECT_TRUE(monitors["monitors"][0]["key"].is_number_unsigned());

  const nlohmann::json windows = lib.call("host_list");
  ASSERT_EQ(windows["ok"], true) << windows.dump();
  EXPECT_TRUE(windows["windows"].is_array());

  const nlohmann::json addresses = lib.call("host_addresses");
  ASSERT_EQ(addresses["ok"], true);
  for (const auto& a : addresses["addresses"]) EXPECT_NE(a.get<std::string>().rfind("127.", 0), 0u);

  // Without a display the list entries fail with a code.
  ::setenv("DISPLAY", ":65002", 1);
  EXPECT_EQ(lib.call("host_list"), nlohmann::json({{"ok", false}, {"error", "no_display"}}));
  EXPECT_EQ(lib.call("host_monitors")["error"], "no_display");
  ::unsetenv("DISPLAY");
}

TEST(HostLibrary, ExportsItsEntriesByName) {
  Library lib;
  ASSERT_NE(lib.handle, nullptr) << dlerror();
  for (const char* name : {"host_list", "host_monitors", "host_addresses", "host_free"}) {
    EXPECT_NE(dlsym(lib.handle, name), nullptr) << name;
  }
}

}  // namespace
