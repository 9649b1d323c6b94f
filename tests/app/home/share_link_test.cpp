// The root screen's sharing side over a real share state and flow on a fake host table:
// the start-up share's conditions, the emergency-stop line, stop, and the adapters the
// settings, access and transfer screens are given.
#include "app/home/share_link.h"

#include <gtest/gtest.h>

#include "app/net/manual_clock.h"
#include "app/sharing/fake_host.h"

namespace {

using nlohmann::json;
using sharingtest::FakeHost;

// Dialogs that are never expected: each one answered is counted and cancelled.
class NoDialogs final : public sharing::ShareDialogs {
 public:
  QCoro::Task<bool> share(sharing::ShareDialogModel&, std::function<QCoro::Task<>()>) override {
    ++opened;
    co_return false;
  }
  QCoro::Task<bool> confirmAi(const sharing::ShareChoices&) override {
    ++opened;
    co_return false;
  }
  QCoro::Task<bool> confirmDesktop(const sharing::ShareChoices&) override {
    ++opened;
    co_return false;
  }
  QCoro::Task<bool> port(int, const QString&) override {
    ++opened;
    co_return false;
  }
  QCoro::Task<> manage(sharing::ManageSession&) override {
    ++opened;
    co_return;
  }
  // Not counted, because closing puts nothing in front of the user.
  void closeManage() override {}
  void failure(const QString&) override { ++opened; }
  // Stays 0 as long as a flow ends before it asks or reports anything through a dialog.
  int opened = 0;
};

// Runs the real state, flow and side together, with only the host, clock and dialogs replaced, so
// a test sets the state directly and reads the outcome from the recorded host calls and notices.
class ShareLink : public testing::Test {
 protected:
  ShareLink() {
    state.events.notice = [this](const QString& text) { notices.push_back(text); };
    state.events.changed = [this] { ++changes; };
  }
  FakeHost host;
  timing::ManualClock clock;
  // Members are built in the order they are declared: the state takes the host and clock, the flow
  // takes the state, and the side takes both, so moving one up would hand out an object that is
  // not built yet.
  sharing::ShareState state{host, clock};
  NoDialogs dialogs;
  sharing::ShareFlow flow{state, host, dialogs};
  home::LinkedShareSide side{state, flow};
  std::vector<QString> notices;
  int changes = 0;
};

TEST_F(ShareLink, TheStartUpShareNeedsAFixedPasswordAndAStartUpObject) {
  struct Case {
    const char* preferences;
    bool configured;  // "启动时自动共享主显示器" is shown
    bool starts;
  };
  // Any startup value other than null counts as configured, even a string. Starting asks for more:
  // fixed must be the boolean true, not the text "true", and startup must be an object, though an
  // empty one is enough.
  const Case cases[] = {
      {R"({"fixed":true,"startup":{"ip":"192.168.1.5"}})", true, true},
      {R"({"fixed":true,"startup":{}})", true, true},
      {R"({"fixed":false,"startup":{"ip":"192.168.1.5"}})", true, false},
      {R"({"fixed":"true","startup":{"ip":"192.168.1.5"}})", true, false},
      {R"({"fixed":true,"startup":"192.168.1.5"})", true, false},
      {R"({"fixed":true,"startup":null})", false, false},
      {R"({"fixed":true})", false, false},
      {R"({"error":"settings"})", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.preferences);
    // All rows share one host and one state, so the calls and notices of the previous row are
    // dropped first; otherwise a row that must not start would still see them.
    host.clearCalls();
    notices.clear();
    state.preferences = sharing::ShareSettingsRecord::read(json::parse(c.preferences));
    EXPECT_EQ(side.startupConfigured(), c.configured);
    side.startupShare();
    // A started flow reads the settings first; the host's record lists no address, so it
    // ends there with its notice and no dialog.
    EXPECT_EQ(!host.callsOf("vl_settings").empty(), c.starts);
    EXPECT_EQ(notices.size(), c.starts ? 1u : 0u);
  }
  EXPECT_EQ(dialogs.opened, 0);
  // No row gets as far as starting a share on the host, not even those whose flow began.
  EXPECT_TRUE(host.callsOf("host_start").empty());
}

TEST_F(ShareLink, EmergencyStopLineAndStop) {
  EXPECT_FALSE(side.shareRunning());
  struct Case {
    const char* uri;
    sharing::Scope scope;
    bool emergency;
  };
  // The line applies to a whole-desktop share or to an AI link of whatever scope: the same window
  // scope gives false for the plain link and true for the AI one.
  const Case cases[] = {
      {"orvix://127.0.0.1:4000#tok", sharing::Scope::desktop, true},
      {"orvix://127.0.0.1:4000#tok", sharing::Scope::window, false},
      {"orvix://127.0.0.1:4000#tok", sharing::Scope::windows, false},
      {"orvix+ai://127.0.0.1:4000#tok", sharing::Scope::window, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.uri);
    state.shareUri = c.uri;
    state.shareScope = c.scope;
    EXPECT_TRUE(side.shareRunning());
    EXPECT_EQ(side.emergencyStopApplies(), c.emergency);
  }
  int rootChanges = 0;
  side.setEvents({.changed = [&] { ++rootChanges; }});
  state.loadingOptions = true;
  EXPECT_TRUE(side.optionsLoading());
  // Stopping makes one host_stop call and leaves no share running, without a dialog to confirm it.
  side.stop();
  EXPECT_EQ(host.callsOf("host_stop").size(), 1u);
  EXPECT_FALSE(side.shareRunning());
  EXPECT_EQ(changes, 1) << "the owner's update runs, which tells the root screen";
  // A loopback link gets a label in words instead of its address.
  EXPECT_EQ(side.peerLabel(QStringLiteral("orvix://127.0.0.1:1#x")), QStringLiteral("本地连接"));
}

TEST_F(ShareLink, Adapters) {
  // Only private IPv4 addresses count as inside: a public one, a link-local IPv6 one, other text
  // and an empty string are all refused.
  for (const auto& [text, inside] :
       std::vector<std::pair<std::string, bool>>{{"192.168.1.5", true},
                                                 {"10.0.0.1", true},
                                                 {"8.8.8.8", false},
                                                 {"fe80::1", false},
                                                 {"not an address", false},
                                                 {"", false}}) {
    EXPECT_EQ(home::privateLanAddress(text), inside) << text;
  }

  // The adapter turns an operation and its arguments into one vl_file request and parses the
  // host's answer into a reply.
  const sharing::FileRequest files = home::hostFileRequest(host);
  host.queue("vl_file", R"({"ok":true,"ips":["192.168.1.5"]})");
  const sharing::FileReply reply = files("send", nlohmann::ordered_json{{"path", "/tmp/a"}});
  ASSERT_TRUE(reply.ok());
  EXPECT_EQ(reply.value()["ips"][0], "192.168.1.5");
  // Compared as text, so order matters: the operation is written first and the caller's fields
  // follow it.
  EXPECT_EQ(host.requests().back(), R"({"op":"send","path":"/tmp/a"})");
  // The two failures stay distinct: a host that gives no answer reads as "transfer", while a host
  // without the entry is reported under that entry's name.
  host.queue("vl_file", std::nullopt);
  EXPECT_EQ(files("poll", nlohmann::ordered_json::object()).error().code, "transfer");
  host.remove("vl_file");
  EXPECT_EQ(files("poll", nlohmann::ordered_json::object()).error().code, "vl_file");

  int issued = 0;
  host.queue("host_access", R"({"ok":true,"password":"123412341234","fingerprint":"ff"})");
  state.shareUri = "orvix+tls://192.168.1.5:21118#abcd.tok";
  // The callback runs once the host has issued a password, and the argument reaches host_access
  // unchanged.
  const auto generate = home::sharePasswordIssue(state, [&] { ++issued; });
  ASSERT_TRUE(generate(0).ok());
  EXPECT_EQ(issued, 1);
  EXPECT_EQ(host.callsOf("host_access"), std::vector<std::string>{"host_access(0)"});
  EXPECT_TRUE(home::accessDialogInputs(state, {}).access) << "the held state has a password";
  // A record that holds other fields but no password is treated as no access at all.
  state.access = json{{"fixed", true}};
  EXPECT_FALSE(home::accessDialogInputs(state, {}).access) << "none without a password";
}

}  // namespace
