// The AI share's controls from a real accessibility tree: a private session bus (its
// sockets in a temporary folder) with the desktop's accessibility bus, a Qt form on a
// private Xvfb, its controls as the share lists them, and an agent that fills the form's
// field and clicks its button.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "agent/agent.h"
#include "host/ai_atspi.h"
#include "host/ai_share.h"
#include "host/tls_identity.h"
#include "host/x11/display.h"
#include "host/x11/input.h"
#include "host/x11_frame_source.h"
#include "host/xtest_sink.h"
#include "net/buffered_reader.h"
#include "support/temp_folder.h"
#include "xvfb_server.h"

namespace {

using nlohmann::json;
using namespace std::chrono_literals;

// A program of the test's own, its standard output read line by line; ended with SIGTERM.
class Child {
 public:
  explicit Child(std::vector<std::string> args) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    out_ = fds[0];
  }
  ~Child() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0) close(out_);
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  // The next line of its output (without the line feed), or none within `limit`.
  std::optional<std::string> line(std::chrono::milliseconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    for (;;) {
      if (const auto end = buffer_.find('\n'); end != std::string::npos) {
        std::string text = buffer_.substr(0, end);
        buffer_.erase(0, end + 1);
        return text;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          until - std::chrono::steady_clock::now());
      pollfd p{out_, POLLIN, 0};
      if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) return {};
      char chunk[256];
      const ssize_t n = read(out_, chunk, sizeof chunk);
      if (n <= 0) return {};
      buffer_.append(chunk, static_cast<std::size_t>(n));
    }
  }
  // Waits until it ends by itself; false when it still runs after `limit`.
  bool finished(std::chrono::milliseconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < until) {
      if (pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == pid_) {
        pid_ = -1;
        return true;
      }
      std::this_thread::sleep_for(10ms);
    }
    return false;
  }
  bool started() const { return pid_ > 0; }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  std::string buffer_;
};

// Makes the test the parent of what its programs start (the buses' own helpers), and
// waits for all of them to end once the programs are gone: nothing outlives the test.
class Reaper {
 public:
  Reaper() { prctl(PR_SET_CHILD_SUBREAPER, 1); }
  ~Reaper() {
    const auto until = std::chrono::steady_clock::now() + 5s;
    while (std::chrono::steady_clock::now() < until) {
      const pid_t pid = waitpid(-1, nullptr, WNOHANG);
      if (pid < 0) break;  // no child left
      if (pid == 0) std::this_thread::sleep_for(10ms);
    }
    prctl(PR_SET_CHILD_SUBREAPER, 0);
  }
  Reaper(const Reaper&) = delete;
  Reaper& operator=(const Reaper&) = delete;
};

bool installed(const char* path) { return access(path, X_OK) == 0; }

const json* named(const json& controls, std::string_view name) {
  for (const json& c : controls) {
    if (c.value("name", "") == name) return &c;
  }
  return nullptr;
}

TEST(AiShareAccessibility, ListsAndOperatesTheControlsOfAQtForm) {
  if (!installed("/usr/bin/dbus-daemon") || !installed("/usr/libexec/at-spi-bus-launcher")) {
    GTEST_SKIP() << "no D-Bus daemon or accessibility bus launcher";
  }
  test_support::TempFolder folder;
  const Reaper reaper;  // before the folder goes: the buses' helpers keep sockets there
  hosttest::XvfbServer server("640x480x24");
  ASSERT_FALSE(server.display().empty());
  ASSERT_FALSE(folder.path().empty());
  const std::string bus = "unix:path=" + folder.path() + "/bus";
  ::setenv("DISPLAY", server.display().c_str(), 1);
  ::setenv("XDG_RUNTIME_DIR", folder.path().c_str(), 1);
  ::setenv("DBUS_SESSION_BUS_ADDRESS", bus.c_str(), 1);
  ::setenv("QT_QPA_PLATFORM", "xcb", 1);
  ::setenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1", 1);
  ::unsetenv("AT_SPI_BUS_ADDRESS");

  Child daemon({"dbus-daemon", "--session", "--nofork", "--nopidfile", "--address=" + bus,
                "--print-address=1"});
  ASSERT_TRUE(daemon.line(10s)) << "the session bus did not start";
  // The accessibility bus comes up on the first request for its address.
  Child ask({"dbus-send", "--session", "--dest=org.a11y.Bus", "--print-reply", "/org/a11y/bus",
             "org.a11y.Bus.GetAddress"});
  ASSERT_TRUE(ask.finished(10s));
  Child form({AI_TEST_FORM_PATH});
  const std::optional<std::string> shown = form.line(10s);
  ASSERT_TRUE(shown && shown->rfind("window ", 0) == 0);
  const auto xid = static_cast<std::uint32_t>(std::stoul(shown->substr(7)));

  auto tree = host::AtspiControls::forWindow(xid, server.display());
  ASSERT_TRUE(tree);
  EXPECT_TRUE(tree->hasBus());
  json controls;
  for (int i = 0; i < 100 && !named(controls, "Subscribe"); ++i) {
    controls = tree->controls("Anmeldung");
    if (!named(controls, "Subscribe")) std::this_thread::sleep_for(50ms);
  }
  const json* submit = named(controls, "Submit");
  ASSERT_NE(submit, nullptr) << controls.dump();
  EXPECT_EQ((*submit)["role"], "push button");
  EXPECT_EQ((*submit)["actions"], json({"invoke"}));
  EXPECT_EQ((*submit)["enabled"], true);
  ASSERT_NE(named(controls, "Archive"), nullptr);
  EXPECT_EQ((*named(controls, "Archive"))["enabled"], false);
  ASSERT_NE(named(controls, "Name"), nullptr);
  EXPECT_EQ((*named(controls, "Name"))["actions"], json({"set_text"}));
  ASSERT_NE(named(controls, "Password"), nullptr);
  EXPECT_EQ(controls.dump().find("hunter2"), std::string::npos);

  // An agent fills the field and presses the button through the share.
  auto inputDisplay = host::x11::Display::open(server.display());
  ASSERT_TRUE(inputDisplay.ok());
  auto input = host::x11::Input::make(*inputDisplay.value());
  ASSERT_TRUE(input.ok());
  host::XTestSink sink(*input.value());
  host::AiShareParts parts;
  parts.source = host::X11FrameSource::window(xid, server.display());
  ASSERT_TRUE(parts.source);
  parts.controls = std::move(tree);
  parts.sink = &sink;
  parts.identity = host::TlsIdentity::fresh().value();
  auto share = host::AiShare::make(std::move(parts), 0x7F000001, true);
  ASSERT_TRUE(share.ok());
  net::MemorySource invitation(share.value()->invitation() + "\n");
  net::BufferedReader reader(invitation);
  auto agent = agent::Agent::from_source("--invite-stdin", reader);
  ASSERT_TRUE(agent.ok()) << agent.error().message;

  const auto act = [&](std::string_view name, std::string_view op,
                       std::optional<std::string_view> value) {
    const auto seen = agent.value().observe();
    if (!seen.ok()) return json(seen.error().message);
    const json* control = named(*seen.value().frame.controls, name);
    if (control == nullptr) return json("no control " + std::string(name));
    const auto done =
        agent.value().act(seen.value().frame_id, (*control)["id"].get<std::string>(), op, value);
    return done.ok() ? done.value() : json(done.error().message);
  };
  EXPECT_EQ(act("Name", "set_text", "hello"), json({{"ok", true}}));
  EXPECT_EQ(act("Submit", "invoke", std::nullopt), json({{"ok", true}}));
  EXPECT_EQ(form.line(5s), "clicked hello");
}

}  // namespace
