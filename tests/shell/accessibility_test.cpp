// The program end to end through assistive technology: started from the built program
// folder under a private Xvfb with a private accessibility bus, its controls found by
// their accessible names and operated over AT-SPI as a screen reader operates them. A
// checkable control toggled through its accessible action does what a click does (the
// viewer's control really goes on, each zoom level really is the one shown), and a port
// typed through the text interface is the port the settings keep.
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "host/xvfb_server.h"
#include "shell/atspi_desktop.h"
#include "shell/x_session.h"
#include "standin/share_host.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using shelltest::Element;

template <typename Done>
bool waitFor(Done done, std::chrono::seconds limit = 20s) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(100ms);
  }
  return true;
}

bool checked(const Element& e) { return e && shelltest::hasState(e.get(), ATSPI_STATE_CHECKED); }
bool hasEnabled(const Element& e) { return e && shelltest::hasState(e.get(), ATSPI_STATE_ENABLED); }

std::size_t clickCount(const standin::ShareHost& host) {
  std::size_t count = 0;
  for (const std::string& line : host.requests(standin::ShareChannel::tls)) {
    const nlohmann::json request = nlohmann::json::parse(line, nullptr, false);
    if (!request.is_object() || !request.contains("input")) continue;
    for (const nlohmann::json& entry : request["input"]) {
      if (entry.value("kind", "") == "click") ++count;
    }
  }
  return count;
}

// One display and accessibility desktop for the test program (a process keeps the first
// accessibility bus it reaches).
class AccessibleDesktop : public testing::Environment {
 public:
  void SetUp() override {
    xvfb_ = std::make_unique<hosttest::XvfbServer>("1280x900x24");
    runtime_ = std::make_unique<test_support::TempFolder>();
    if (xvfb_->display().empty() || runtime_->path().empty()) return;
    desktop_ = std::make_unique<shelltest::AtspiDesktop>(xvfb_->display(), runtime_->path());
  }
  void TearDown() override {
    desktop_.reset();
    runtime_.reset();
    xvfb_.reset();
  }

  const std::string& display() const { return xvfb_->display(); }
  bool ready() const { return desktop_ && desktop_->ready(); }

 private:
  std::unique_ptr<hosttest::XvfbServer> xvfb_;
  std::unique_ptr<test_support::TempFolder> runtime_;
  std::unique_ptr<shelltest::AtspiDesktop> desktop_;
};

AccessibleDesktop* const kDesktop =
    static_cast<AccessibleDesktop*>(testing::AddGlobalTestEnvironment(new AccessibleDesktop));

// The program on the test's display and accessibility desktop, with a private home; ended
// however the test ends.
class AccessibleProgram : public testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(fs::path(VELMORA_FOLDER) / "data" / "app.so")) {
      GTEST_SKIP() << "the program folder has no data/app.so";
    }
    if (access("/usr/libexec/at-spi-bus-launcher", X_OK) != 0) {
      GTEST_SKIP() << "no accessibility bus launcher";
    }
    ASSERT_FALSE(home_.path().empty());
    ASSERT_TRUE(kDesktop->ready()) << "no accessibility desktop";
  }
  void TearDown() override {
    app_.reset();
    if (pid_ > 0) shelltest::stopProgram(pid_);
    if (x_ != nullptr) xcb_disconnect(x_);
  }

  // Starts the program with `extra` environment entries and waits for its accessible
  // application.
  void start(std::vector<std::string> extra) {
    std::vector<std::string> env = shelltest::privateHome(home_.path());
    env.insert(env.end(), extra.begin(), extra.end());
    env.push_back("LSAN_OPTIONS=suppressions=" VELMORA_LSAN_SUPPRESSIONS);
    pid_ = shelltest::startProgram((fs::path(VELMORA_FOLDER) / "Velmora").string(), {},
                                   kDesktop->display(), env);
    ASSERT_GT(pid_, 0);
    x_ = xcb_connect(kDesktop->display().c_str(), nullptr);
    ASSERT_EQ(xcb_connection_has_error(x_), 0);
    ASSERT_TRUE(waitFor(
        [&] {
          app_ = shelltest::AtspiDesktop::application(pid_);
          return app_ != nullptr;
        },
        30s))
        << "the program never appeared on the accessibility bus";
  }
  Element named(const std::string& name, const shelltest::Also& also = shelltest::anything) {
    return shelltest::waitForNamed(app_.get(), name, also);
  }

  test_support::TempFolder home_;
  pid_t pid_ = -1;
  xcb_connection_t* x_ = nullptr;
  Element app_;
};

TEST_F(AccessibleProgram, ControlToggledThroughItsActionLetsAClickReachTheHost) {
  const std::array<shelltest::Colour, 4>& colours = shelltest::kQuarterColours;
  std::unique_ptr<standin::ShareHost> host = standin::ShareHost::start(
      {.width = 640, .height = 400, .side_data = {{"control", true}, {"desktop", true}}});
  ASSERT_NE(host, nullptr);
  host->set_picture(shelltest::quarters(colours, 640, 400));
  start({"ORVIX_URL=" + host->tls_endpoint()});
  std::array<shelltest::Spot, 4> spots;
  ASSERT_TRUE(waitFor(
      [&] {
        spots = shelltest::findColours(x_, colours);
        return std::all_of(spots.begin(), spots.end(),
                           [](const shelltest::Spot& s) { return s.count >= 5000; });
      },
      30s))
      << "the host's picture never showed";

  const Element control = named("启用控制");
  ASSERT_TRUE(control);
  EXPECT_FALSE(checked(control));
  ASSERT_TRUE(shelltest::act(control.get(), "Toggle"));
  ASSERT_TRUE(waitFor([&] { return checked(control); })) << "control is not shown as on";

  // A click on the picture's first quarter now reaches the host.
  shelltest::click(x_, 1, static_cast<std::int16_t>(spots[0].x),
                   static_cast<std::int16_t>(spots[0].y));
  EXPECT_TRUE(waitFor([&] { return clickCount(*host) == 1; }))
      << "the click did not reach the host: control was never on";

  // The zoom levels, each toggled through its action (the level shown toggled again
  // too): the one toggled is the one checked, as the screen shows it.
  const std::array<std::string, 3> levels = {"适应", "1:1", "2×"};
  std::array<Element, 3> zoom;
  for (std::size_t i = 0; i < levels.size(); ++i) {
    zoom[i] = named(levels[i]);
    ASSERT_TRUE(zoom[i]) << levels[i];
  }
  for (const std::size_t level : {std::size_t{1}, std::size_t{2}, std::size_t{2}, std::size_t{0}}) {
    ASSERT_TRUE(shelltest::act(zoom[level].get(), "Toggle")) << levels[level];
    EXPECT_TRUE(waitFor([&] {
      for (std::size_t i = 0; i < zoom.size(); ++i) {
        if (checked(zoom[i]) != (i == level)) return false;
      }
      return true;
    })) << "after toggling "
        << levels[level];
  }

  // Control toggled off again through the same action: the button shows it off and a
  // click no longer reaches the host.
  ASSERT_TRUE(shelltest::act(control.get(), "Toggle"));
  ASSERT_TRUE(waitFor([&] { return !checked(control); }));
  shelltest::click(x_, 1, static_cast<std::int16_t>(spots[3].x),
                   static_cast<std::int16_t>(spots[3].y));
  std::this_thread::sleep_for(1s);  // (what must not come has had time to come)
  EXPECT_EQ(clickCount(*host), 1u);
  EXPECT_TRUE(host->violations().empty()) << host->violations().front();
}

TEST_F(AccessibleProgram, APortTypedThroughTheTextInterfaceIsThePortSaved) {
  start({});
  const Element open = named("密码与端口");
  ASSERT_TRUE(open);
  ASSERT_TRUE(shelltest::act(open.get(), "Press"));
  const Element fixedPort = named("指定端口");
  ASSERT_TRUE(fixedPort) << "no settings dialog";
  if (!checked(fixedPort)) {
    ASSERT_TRUE(shelltest::act(fixedPort.get(), "Toggle"));
    ASSERT_TRUE(waitFor([&] { return checked(fixedPort); }));
  }
  Element port = named("直连端口", shelltest::editable);
  ASSERT_TRUE(port);
  ASSERT_TRUE(shelltest::setText(port.get(), "23456"));
  EXPECT_EQ(shelltest::textOf(port.get()), "23456");
  ASSERT_TRUE(shelltest::act(named("保存").get(), "Press"));
  ASSERT_TRUE(named("连接设置已保存")) << "no notice of the save";

  // Opened again (the page was built anew), the dialog shows what was kept.
  ASSERT_TRUE(shelltest::act(named("密码与端口").get(), "Press"));
  port = named("直连端口", shelltest::editable);
  ASSERT_TRUE(port);
  EXPECT_EQ(shelltest::textOf(port.get()), "23456");
}

// "允许 ID 中继" while this PC does not share: the click is refused with its notice, and
// the box shows the refusal (Qt's own toggle showed it on and said nothing).
TEST_F(AccessibleProgram, TheRelaySwitchShowsWhatThePageDecided) {
  start({});
  const Element relay = named("允许 ID 中继");
  ASSERT_TRUE(relay);
  EXPECT_FALSE(checked(relay));
  ASSERT_TRUE(shelltest::act(relay.get(), "Toggle"));
  ASSERT_TRUE(named("请先开启局域网共享。")) << "the page never answered the switch";
  EXPECT_FALSE(checked(named("允许 ID 中继")));
}

// The share dialog's choices: of the scope segments the one toggled is the one chosen and
// the other not, toggling the chosen one keeps it chosen; the address list's item selected
// through its action and taken with the list's action is the address chosen. (The dialog
// is built anew after each choice.)
TEST_F(AccessibleProgram, TheShareDialogsChoicesFollowTheirActions) {
  start({});
  ASSERT_TRUE(shelltest::act(named("共享本机").get(), "Press"));
  const auto segment = [&](const std::string& name) {
    return named(name, shelltest::ofRole(ATSPI_ROLE_CHECK_BOX));
  };
  ASSERT_TRUE(segment("桌面")) << "no share dialog";
  if (hasEnabled(segment("窗口"))) {
    for (const char* choice : {"窗口", "桌面", "桌面", "窗口", "桌面"}) {
      ASSERT_TRUE(shelltest::act(segment(choice).get(), "Toggle")) << choice;
      const std::string other = std::string(choice) == "窗口" ? "桌面" : "窗口";
      EXPECT_TRUE(waitFor([&] { return checked(segment(choice)) && !checked(segment(other)); }))
          << "after toggling " << choice;
    }
  }

  const std::string loopback = "仅本机 / 手动转发";
  const auto list = [&](const std::string& name) {
    return named(name, shelltest::ofRole(ATSPI_ROLE_COMBO_BOX));
  };
  const Element lan = named("", [](AtspiAccessible* e) {
    return atspi_accessible_get_role(e, nullptr) == ATSPI_ROLE_COMBO_BOX &&
           shelltest::nameOf(e).rfind("局域网直连", 0) == 0;
  });
  ASSERT_TRUE(lan) << "no address list";
  ASSERT_TRUE(shelltest::act(lan.get(), "Press"));
  const Element item = named(loopback, shelltest::ofRole(ATSPI_ROLE_LIST_ITEM));
  ASSERT_TRUE(item) << "the list did not open";
  ASSERT_TRUE(shelltest::act(item.get(), "Toggle"));
  ASSERT_TRUE(shelltest::act(lan.get(), "Press"));
  EXPECT_TRUE(list(loopback)) << "the address was not chosen";
}

// The About dialog presents nothing a screen reader cannot name: its logo, decoration,
// has no role that would be announced (neither an invalid role nor an unnamed image).
TEST_F(AccessibleProgram, TheAboutDialogsLogoPresentsNothing) {
  start({});
  const Element about = named("关于 Velmora", shelltest::ofRole(ATSPI_ROLE_PUSH_BUTTON));
  ASSERT_TRUE(about);
  ASSERT_TRUE(shelltest::act(about.get(), "Press"));
  Element dialog = named("复制版本信息");
  ASSERT_TRUE(dialog) << "no About dialog";
  while (dialog && atspi_accessible_get_role(dialog.get(), nullptr) != ATSPI_ROLE_DIALOG)
    dialog.reset(atspi_accessible_get_parent(dialog.get(), nullptr));
  ASSERT_TRUE(dialog);
  std::vector<std::string> announced;
  std::function<void(AtspiAccessible*, int)> walk = [&](AtspiAccessible* e, int depth) {
    const AtspiRole role = atspi_accessible_get_role(e, nullptr);
    const std::string name = shelltest::nameOf(e);
    if (role == ATSPI_ROLE_INVALID || (role == ATSPI_ROLE_IMAGE && name.empty()))
      announced.push_back(std::to_string(static_cast<int>(role)) + " '" + name + "'");
    const int count = depth < 32 ? atspi_accessible_get_child_count(e, nullptr) : 0;
    for (int i = 0; i < count; ++i) {
      Element child(atspi_accessible_get_child_at_index(e, i, nullptr));
      if (child) walk(child.get(), depth + 1);
    }
  };
  walk(dialog.get(), 0);
  EXPECT_TRUE(announced.empty()) << announced.front();
}

}  // namespace
