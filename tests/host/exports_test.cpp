// liborvix_windows.so as the application sees it: loaded with dlopen, its list entries
// answering JSON texts against a private Xvfb.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>

#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <thread>
#include <vector>

#include <memory>

#include <sys/stat.h>

#include <fstream>

#include "support/temp_folder.h"
#include "test_keymap.h"
#include "tls_viewer.h"
#include "xvfb_server.h"

namespace {

// A client connection of the test's own to its X server.
struct XcbClose {
  // unique_ptr calls its deleter only for a pointer that is not null, so the empty result of
  // testDisplay never reaches xcb_disconnect.
  void operator()(xcb_connection_t* c) const { xcb_disconnect(c); }
};
// xcb_connect does not return null on failure but a connection object in an error state, which
// still has to be disconnected. The error is therefore asked for, the object released here, and
// the caller gets null to assert on.
std::unique_ptr<xcb_connection_t, XcbClose> testDisplay(const std::string& name) {
  xcb_connection_t* c = xcb_connect(name.c_str(), nullptr);
  if (xcb_connection_has_error(c) != 0) {
    xcb_disconnect(c);
    return nullptr;
  }
  return std::unique_ptr<xcb_connection_t, XcbClose>(c);
}

// The X server handles the requests of one connection in order, so once this reply is back
// everything sent on c before it has been carried out. Waiting for the reply also flushes xcb's
// output buffer. Tests call it before the library looks at a window through another connection;
// without it the window might not exist there yet. The reply is malloc'ed, hence the free.
void syncDisplay(xcb_connection_t* c) {
  std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

using Text = char* (*)();
using Free = void (*)(char*);

struct Library {
  // RTLD_NOW resolves each symbol while loading, so an unresolved one shows as a null handle with
  // a dlerror text and not in the middle of a test. There is no dlclose: the library stays loaded,
  // and a later Library in the same process gets the same copy with its state. A share left
  // running would be seen by the next test.
  void* handle = dlopen(ORVIX_WINDOWS_PATH, RTLD_NOW | RTLD_LOCAL);
  template <class F>
  F entry(const char* name) const {
    // The cast is unchecked, so F has to match the exported function's real signature. A missing
    // name gives null, and calling that would crash; ExportsItsEntriesByName looks the names up.
    return reinterpret_cast<F>(dlsym(handle, name));
  }
  // Calls a text entry and frees its reply.
  nlohmann::json call(const char* name) const {
    // Only entries without arguments fit Text. Entries with arguments are called through a lambda
    // in their test that parses and frees the same way.
    char* text = entry<Text>(name)();
    EXPECT_NE(text, nullptr) << name;
    if (text == nullptr) return nullptr;
    // With exceptions turned off, malformed text gives a discarded value and does not throw, so
    // host_free below still runs and the caller's comparison fails. The parsed value holds its own
    // copy and outlives the text.
    nlohmann::json reply = nlohmann::json::parse(text, nullptr, false);
    entry<Free>("host_free")(text);
    return reply;
  }
};

TEST(HostLibrary, ListEntriesAnswerForTheDisplay) {
  hosttest::XvfbServer server("800x600x24");
  // An empty name means the server did not come up. DISPLAY is set only after this check, so the
  // library never runs against whatever display the variable named before.
  ASSERT_FALSE(server.display().empty());
  ::setenv("DISPLAY", server.display().c_str(), 1);
  Library lib;
  ASSERT_NE(lib.handle, nullptr) << dlerror();

  const nlohmann::json monitors = lib.call("host_monitors");
  ASSERT_EQ(monitors["ok"], true);
  ASSERT_EQ(monitors["monitors"].size(), 1u);
  // The only monitor covers the whole screen of 800x600x24, so it starts at 0,0 and is the primary
  // one.
  EXPECT_EQ(monitors["monitors"][0]["size"], nlohmann::json({800, 600}));
  EXPECT_EQ(monitors["monitors"][0]["origin"], nlohmann::json({0, 0}));
  EXPECT_EQ(monitors["monitors"][0]["primary"], true);
  // The key has to survive the trip through JSON as an unsigned integer, because a caller hands it
  // back to host_start_monitor as a std::uint64_t.
  EXPECT_TRUE(monitors["monitors"][0]["key"].is_number_unsigned());

  const nlohmann::json windows = lib.call("host_list");
  ASSERT_EQ(windows["ok"], true) << windows.dump();
  EXPECT_TRUE(windows["windows"].is_array());

  const nlohmann::json addresses = lib.call("host_addresses");
  ASSERT_EQ(addresses["ok"], true);
  for (const auto& a : addresses["addresses"]) EXPECT_NE(a.get<std::string>().rfind("127.", 0), 0u);

  // Without a display the list entries fail with a code.
  ::setenv("DISPLAY", ":65002", 1);
  // The Xvfb server is still running and the library still loaded, so the failure comes from the
  // new DISPLAY value alone: the entry goes by the variable as it is at the call. Comparing the
  // whole object also shows that no window list comes with the error.
  EXPECT_EQ(lib.call("host_list"),
            nlohmann::json({{"ok", false}, {"error", "desktop_unavailable"}}));
  EXPECT_EQ(lib.call("host_monitors")["error"], "desktop_unavailable");
  ::unsetenv("DISPLAY");
}

// One request line to 127.0.0.1:port and the first line of the answer ("" when none).
std::string askOnce(std::uint16_t port, const std::string& request) {
  // A refused connection, a failed send and a peer that closes without a word all end in the same
  // empty answer, which is what the check after host_stop relies on.
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  // Port and address go out in network byte order.
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::string answer;
  // MSG_NOSIGNAL turns a peer that has already closed into a failed send; otherwise SIGPIPE would
  // end the test process.
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      ::send(fd, request.data(), request.size(), MSG_NOSIGNAL) ==
          static_cast<ssize_t>(request.size())) {
    // Reading one byte at a time stops exactly at the newline. The newline is dropped, and a line
    // cut short by a close is returned as far as it came.
    char c = 0;
    while (::recv(fd, &c, 1, 0) == 1 && c != '\n') answer.push_back(c);
  }
  ::close(fd);
  return answer;
}

TEST(HostLibrary, SharesAMonitorUntilStopped) {
  hosttest::XvfbServer server("640x480x24");
  ASSERT_FALSE(server.display().empty());
  ::setenv("DISPLAY", server.display().c_str(), 1);
  Library lib;
  ASSERT_NE(lib.handle, nullptr) << dlerror();
  using StartMonitor = char* (*)(std::uint64_t, std::uint32_t);
  using Start = char* (*)(std::uint32_t, std::uint32_t, std::uint32_t);
  using Active = std::int32_t (*)();
  using Stop = void (*)();
  // Looked up once and captured by the lambda below; within this test the name hides the C
  // library's free, which must not be given the library's texts.
  const auto free = lib.entry<Free>("host_free");
  const auto answer = [&](char* text) {
    nlohmann::json reply = nlohmann::json::parse(text, nullptr, false);
    free(text);
    return reply;
  };

  const nlohmann::json not_sharing = {{"ok", false}, {"error", "not_sharing"}};
  EXPECT_EQ(lib.call("host_clipboard"), not_sharing);
  const nlohmann::json monitors = lib.call("host_monitors");
  // The conversion throws if the key is missing, which fails the test here and not later with a
  // made-up key.
  const std::uint64_t key = monitors["monitors"][0]["key"];
  const nlohmann::json started = answer(lib.entry<StartMonitor>("host_start_monitor")(key, 0));
  ASSERT_EQ(started["ok"], true) << started.dump();
  const std::string uri = started["uri"];
  std::smatch parts;
  // regex_match has to cover the whole string, so anything after the 64 hex digits would fail.
  // Group 1 is the port and group 2 the token that the requests below send.
  ASSERT_TRUE(
      std::regex_match(uri, parts, std::regex("orvix://127\\.0\\.0\\.1:([0-9]+)#([0-9a-f]{64})")))
      << uri;
  EXPECT_EQ(lib.entry<Active>("host_active")(), 1);
  EXPECT_EQ(lib.call("host_clipboard"), nlohmann::json({{"ok", true}}));
  // Without a sound server the share cannot carry this PC's sound.
  ::setenv("PULSE_SERVER", "unix:/nonexistent/velmora-test/native", 1);
  // The socket path does not exist, so audio fails while the share itself goes on: the live
  // request further down is still answered.
  EXPECT_EQ(lib.call("host_audio"),
            nlohmann::json({{"ok", false}, {"error", "audio_unavailable"}}));
  ::unsetenv("PULSE_SERVER");

  const auto port = static_cast<std::uint16_t>(std::stoi(parts[1]));
  // With no base picture the viewer gets a full one, numbered 1, in the size of the screen.
  const std::string frame =
      askOnce(port, R"({"op":"live","base":null,"token":")" + parts[2].str() + "\"}\n");
  // Only the beginning is compared because the picture data that follows differs from run to run;
  // the message is cut to 80 characters for the same reason.
  EXPECT_EQ(frame.rfind(R"({"ok":true,"video":{"seq":1,"size":[640,480],"kind":"full")", 0), 0u)
      << frame.substr(0, 80);
  // A token of the right length that is not the share's gets the refusal line and nothing of the
  // picture.
  EXPECT_EQ(askOnce(port, R"({"op":"live","base":null,"token":")" + std::string(64, '0') + "\"}\n"),
            R"({"error":"unauthorized","ok":false})");

  // host_stop has to be finished when it returns: the checks after it do not poll. The flag is 0,
  // the port refuses connections and the clipboard entry answers as it did before the share.
  lib.entry<Stop>("host_stop")();
  EXPECT_EQ(lib.entry<Active>("host_active")(), 0);
  EXPECT_EQ(askOnce(port, "{}\n"), "");  // nobody listens any more
  EXPECT_EQ(lib.call("host_clipboard"), not_sharing);

  // No client has created a window with this id. The three refusals here must each leave the
  // library without a share, which the host_active check after them confirms.
  EXPECT_EQ(answer(lib.entry<Start>("host_start")(0x7FFFFFFF, 0, 0))["error"],
            "window_unavailable");
  // The second argument is 0 or 1 in the starts that succeed in this file; 2 is turned down with a
  // code of its own.
  EXPECT_EQ(answer(lib.entry<Start>("host_start")(1, 2, 0))["error"], "host_error");
  // With a single monitor, key + 1 matches none, and the answer is the one for a display that is
  // no longer as the caller saw it.
  EXPECT_EQ(answer(lib.entry<StartMonitor>("host_start_monitor")(key + 1, 0))["error"],
            "display_changed");
  EXPECT_EQ(lib.entry<Active>("host_active")(), 0);

  // A window share ends when the displays change and the window is gone.
  auto display = testDisplay(server.display());
  // The connection is declared after the server and so is closed before the server goes away.
  ASSERT_TRUE(display);
  xcb_connection_t* c = display.get();
  // The id is made on the client side without asking the server; the window exists only once the
  // create request has been carried out.
  const xcb_window_t window = xcb_generate_id(c);
  xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 50, 40, 0,
                    XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
  xcb_map_window(c, window);
  // The library looks the window up through its own connection, so creating and mapping must be
  // complete first.
  syncDisplay(c);
  const nlohmann::json shared = answer(lib.entry<Start>("host_start")(window, 0, 0));
  ASSERT_EQ(shared["ok"], true) << shared.dump();
  // The same call is made twice, first with the window present and then without it. The first
  // shows that a display change alone does not end a window share. The Stop type fits because this
  // entry also takes and returns nothing.
  lib.entry<Stop>("host_display_changed")();
  EXPECT_EQ(lib.entry<Active>("host_active")(), 1);
  xcb_destroy_window(c, window);
  // Without this the library could still find the window, and the share would rightly stay.
  syncDisplay(c);
  lib.entry<Stop>("host_display_changed")();
  EXPECT_EQ(lib.entry<Active>("host_active")(), 0);
  ::unsetenv("DISPLAY");
}

TEST(HostLibrary, TheStopKeyEndsTheShare) {
  hosttest::XvfbServer server("320x200x24");
  ASSERT_FALSE(server.display().empty());
  ::setenv("DISPLAY", server.display().c_str(), 1);
  Library lib;
  ASSERT_NE(lib.handle, nullptr) << dlerror();
  using Start = char* (*)(std::uint32_t, std::uint32_t, std::uint32_t);
  using Active = std::int32_t (*)();
  // Each call is a complete attempt to start with the same arguments, so the later shortcut_busy
  // answer can come only from the key being held and not from a different request.
  const auto start = [&] {
    char* text = lib.entry<Start>("host_start")(0, 1, 0);
    nlohmann::json reply = nlohmann::json::parse(text, nullptr, false);
    lib.entry<Free>("host_free")(text);
    return reply;
  };
  auto display = testDisplay(server.display());
  ASSERT_TRUE(display);
  xcb_connection_t* c = display.get();
  xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  const xcb_window_t window = xcb_generate_id(c);
  xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 50, 40, 0,
                    XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
  xcb_map_window(c, window);
  syncDisplay(c);

  // The server's default keymap, where Ctrl+Alt+F10 switches to console 10.
  const std::vector<std::uint8_t> keymap = hosttest::keymapOf(c);
  // An empty keymap would make the comparisons at the end pass without proving anything, as empty
  // equals empty.
  ASSERT_FALSE(keymap.empty());
  ASSERT_EQ(start()["ok"], true);
  ASSERT_EQ(lib.entry<Active>("host_active")(), 1);
  // The numbers are X keysyms: left Control, left Alt and F10. Keycodes depend on the server's
  // keymap, so they are looked up and not written down.
  const xcb_keycode_t control = hosttest::keycodeOf(c, 0xFFE3),
                      alt = hosttest::keycodeOf(c, 0xFFE9), f10 = hosttest::keycodeOf(c, 0xFFC7);
  // One factor of 0 makes the product 0, so this checks all three lookups at once. Keycodes are at
  // most 255, and 255 * 255 * 255 = 16581375 fits an int.
  ASSERT_NE(control * alt * f10, 0);
  // The modifiers go down first so that F10 is pressed with both held, and the releases run in
  // reverse so that no key stays down for the steps after this.
  for (const auto& [type, key] : {std::pair{XCB_KEY_PRESS, control},
                                  {XCB_KEY_PRESS, alt},
                                  {XCB_KEY_PRESS, f10},
                                  {XCB_KEY_RELEASE, f10},
                                  {XCB_KEY_RELEASE, alt},
                                  {XCB_KEY_RELEASE, control}}) {
    // XTEST input passes through the server like input from a real keyboard, so it sets off key
    // grabs of other clients. An event sent with xcb_send_event would not.
    xcb_test_fake_input(c, static_cast<std::uint8_t>(type), key, XCB_CURRENT_TIME, XCB_NONE, 0, 0,
                        XCB_NONE);
  }
  syncDisplay(c);
  // The library notices the key in its own time, so the test polls: 1000 rounds of 10 ms are about
  // 10 seconds at most. The loop ends early on success, and the check below decides.
  for (int i = 0; i < 1000 && lib.entry<Active>("host_active")() != 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(lib.entry<Active>("host_active")(), 0);
  // The key's own action comes back as the stop finishes, just after the share went.
  std::vector<std::uint8_t> after;
  // Waiting for the flag alone is not enough, since the keymap may be restored a moment after
  // host_active has turned 0.
  for (int i = 0; i < 1000 && (after = hosttest::keymapOf(c)) != keymap; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(after, keymap);

  // Another program holding the key keeps a share from starting (the key of the share that
  // ended is let go just after it ends).
  bool held = false;
  for (int i = 0; i < 1000 && !held; ++i) {
    // X lets only one client grab a given key with given modifiers; a second one gets an access
    // error. The checked request returns that error, or null once the grab is granted. Free
    // accepts the null.
    xcb_generic_error_t* error = xcb_request_check(
        c, xcb_grab_key_checked(c, 1, screen->root, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1, f10,
                                XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    held = error == nullptr;
    std::free(error);
    if (!held) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(held);
  // Now the test's connection owns the grab. The refused start must leave no share and must put
  // back whatever it changed in the keymap.
  EXPECT_EQ(start()["error"], "shortcut_busy");
  EXPECT_EQ(lib.entry<Active>("host_active")(), 0);
  EXPECT_EQ(hosttest::keymapOf(c), keymap);
  ::unsetenv("DISPLAY");
}

TEST(HostLibrary, DirectListenerTakesControlOverTls) {
  hosttest::XvfbServer server("320x240x24");
  ASSERT_FALSE(server.display().empty());
  ::setenv("DISPLAY", server.display().c_str(), 1);
  // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not a
  // pointer to a literal.
  char folder[] = "/tmp/velmora-direct-XXXXXX";
  ASSERT_NE(::mkdtemp(folder), nullptr);
  ::setenv("XDG_DATA_HOME", folder, 1);
  Library lib;
  ASSERT_NE(lib.handle, nullptr) << dlerror();
  using StartMonitor = char* (*)(std::uint64_t, std::uint32_t);
  using Direct = char* (*)(std::uint32_t);
  using Stop = void (*)();
  const auto answer = [&](char* text) {
    nlohmann::json reply = nlohmann::json::parse(text, nullptr, false);
    lib.entry<Free>("host_free")(text);
    return reply;
  };
  const auto direct = lib.entry<Direct>("host_direct");
  // The address is a number with its first part in the highest byte: 0x7F000001 is 127.0.0.1.
  // Without a share there is nothing to listen for.
  EXPECT_EQ(answer(direct(0x7F000001))["error"], "not_sharing");

  const std::uint64_t key = lib.call("host_monitors")["monitors"][0]["key"];
  ASSERT_EQ(answer(lib.entry<StartMonitor>("host_start_monitor")(key, 1))["ok"], true);
  // An address this PC does not have cannot be listened on: nothing binds elsewhere.
  EXPECT_EQ(answer(direct(0xC0000201))["error"], "invalid_bind");
  const nlohmann::json lan = answer(direct(0x7F000001));
  ASSERT_EQ(lan["ok"], true) << lan.dump();
  const std::string uri = lan["uri"];
  std::smatch parts;
  // Group 1 is the port, group 2 the certificate pin and group 3 the token.
  ASSERT_TRUE(std::regex_match(
      uri, parts,
      std::regex("orvix\\+tls://127\\.0\\.0\\.1:([0-9]+)#([0-9a-f]{64})\\.([0-9a-f]{64})")))
      << uri;
  // XDG_DATA_HOME points at the test's folder, so the key is written there and not among the
  // user's own data.
  const std::string keyFile = std::string(folder) + "/velmora/tls_key.pem";
  EXPECT_TRUE(std::filesystem::exists(keyFile));
  // An exact comparison with mode 0600: any bit for group or others fails.
  EXPECT_EQ(std::filesystem::status(keyFile).permissions(),
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

  hosttest::TlsViewer viewer(static_cast<std::uint16_t>(std::stoi(parts[1])));
  // The pin seen on the connection must be the one in the invitation, or a viewer could not tell
  // this PC from another.
  EXPECT_EQ(viewer.pin, parts[2].str());
  const std::string token = parts[3];
  const std::string first = viewer.ask(R"({"op":"live","base":null,"token":")" + token + "\"}\n");
  ASSERT_EQ(first.rfind(R"({"ok":true,"video":{"seq":1,"size":[320,240],"kind":"full")", 0), 0u)
      << first.substr(0, 80);
  EXPECT_NE(first.find(R"("control":true)"), std::string::npos);
  EXPECT_NE(first.find(R"("inputLane":")"), std::string::npos);

  // A pointer move on the next request lands on the X server's pointer.
  const std::string second =
      viewer.ask(R"({"op":"live","base":1,"input":[{"kind":"move","x":30,"y":40}],"token":")" +
                 token + "\"}\n");
  EXPECT_NE(second.find(R"("inputOk":true)"), std::string::npos) << second.substr(0, 200);
  // The reply with inputOk has already come back, so the move is done before this separate
  // connection asks for the pointer. The shared monitor starts at 0,0 and its picture is 320x240
  // like the screen, so 30,40 in the picture is 30,40 on the root window.
  auto display = testDisplay(server.display());
  ASSERT_TRUE(display);
  xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(display.get())).data;
  xcb_query_pointer_reply_t* pointer = xcb_query_pointer_reply(
      display.get(), xcb_query_pointer(display.get(), screen->root), nullptr);
  ASSERT_NE(pointer, nullptr);
  EXPECT_EQ(pointer->root_x, 30);
  EXPECT_EQ(pointer->root_y, 40);
  std::free(pointer);

  lib.entry<Stop>("host_stop")();
  // The viewer's connection was open before the stop. An empty answer shows that stopping ends
  // existing connections and not just the listener.
  EXPECT_EQ(viewer.ask(R"({"op":"live","base":2,"token":")" + token + "\"}\n"), "");
  ::unsetenv("XDG_DATA_HOME");
  ::unsetenv("DISPLAY");
  std::filesystem::remove_all(folder);
}

TEST(HostLibrary, ExportsItsEntriesByName) {
  Library lib;
  ASSERT_NE(lib.handle, nullptr) << dlerror();
  for (const char* name :
       {"host_list", "host_monitors", "host_addresses", "host_free", "host_start",
        "host_start_monitor", "host_active", "host_stop", "host_display_changed", "host_clipboard",
        "vl_settings", "host_direct"}) {
    // This proves that the names are exported unmangled, not that their signatures match the
    // function types used above.
    EXPECT_NE(dlsym(lib.handle, name), nullptr) << name;
  }
}

// One request through vl_settings as the application makes it: a buffer of the library's,
// the request copied in, the run (the buffer is the library's from then on), the free.
nlohmann::json settingsRequest(const Library& lib, const std::string& request) {
  using Entry = std::uint8_t* (*)(std::int32_t, std::uint8_t*, std::size_t);
  const auto entry = lib.entry<Entry>("vl_settings");
  // Mode 0 hands out a buffer of the given size: {"op":"read"} asks for 13 bytes. No terminating
  // zero is copied in, so the size has to be passed again for the run.
  std::uint8_t* buffer = entry(0, nullptr, request.size());
  EXPECT_NE(buffer, nullptr);
  if (buffer == nullptr) return nullptr;
  std::memcpy(buffer, request.data(), request.size());
  // From this call on the request buffer must be neither used nor freed here; only the reply is
  // this function's to give back.
  std::uint8_t* reply = entry(1, buffer, request.size());
  EXPECT_NE(reply, nullptr);
  if (reply == nullptr) return nullptr;
  // The reply is read as a zero-terminated text. It has to be parsed before mode 2 frees it.
  nlohmann::json answer = nlohmann::json::parse(reinterpret_cast<char*>(reply), nullptr, false);
  EXPECT_EQ(entry(2, reply, 0), nullptr);
  return answer;
}

TEST(HostLibrary, KeepsShareSettingsInTheUsersDataFolder) {
  test_support::TempFolder home;
  const char* saved = std::getenv("HOME");
  // Copied because the setenv below may invalidate the pointer that getenv returned.
  const std::string saved_home = saved != nullptr ? saved : "";
  ::setenv("HOME", home.path().c_str(), 1);
  ::unsetenv("XDG_DATA_HOME");
  ::unsetenv("LOCALAPPDATA");
  Library lib;
  ASSERT_NE(lib.handle, nullptr) << dlerror();

  // A new home folder has no settings, so no fixed password is reported.
  EXPECT_EQ(settingsRequest(lib, R"({"op":"read"})")["fixed"], false);
  const std::string password = "a long fixed password";
  const nlohmann::json saved_record = settingsRequest(
      lib, R"({"op":"save","port":23000,"autoPort":false,"password":")" + password + "\"}");
  EXPECT_EQ(saved_record["ok"], true);
  EXPECT_EQ(saved_record["port"], 23000);
  EXPECT_EQ(saved_record["fixed"], true);
  const nlohmann::json read = settingsRequest(lib, R"({"op":"read"})");
  // Reading back gives the same record as saving did; neither may carry the password itself.
  EXPECT_EQ(read, saved_record);
  EXPECT_FALSE(read.contains("password"));

  const std::string file = home.path() + "/.local/share/velmora/share-settings.json";
  struct stat info {};
  ASSERT_EQ(::stat(file.c_str(), &info), 0);
  // The mask drops the file type bits of st_mode and leaves the permissions.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  std::ifstream in(file);
  const std::string content{std::istreambuf_iterator<char>(in), {}};
  EXPECT_EQ(content.find(password), std::string::npos);
  // Finding the port shows that the settings were really read; with an empty content the password
  // check above would pass for nothing.
  EXPECT_NE(content.find("23000"), std::string::npos);
  ::setenv("HOME", saved_home.c_str(), 1);
}

}  // namespace
