// The share state on the fake table and a virtual clock: the watch, the access sync, the
// password refresh, the derived texts and the IPv4 functions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/net/manual_clock.h"
#include "app/sharing/ipv4.h"
#include "app/sharing/share_state.h"
#include "fake_host.h"

namespace {

using sharing::HostFailure;
using sharingtest::FakeHost;

// Drives ShareState without a real host or real time: replies are scripted on the fake, and the
// 500 ms watch ticks happen only when a test advances the clock. The callbacks count or collect
// what the screen would be told.
class ShareStateTest : public testing::Test {
 protected:
  ShareStateTest() {
    state.events.changed = [this] { ++updates; };
    state.events.notice = [this](const QString& text) { notices.push_back(text); };
    state.events.closeManage = [this] { ++manageClosed; };
    state.deviceId = QStringLiteral("123456789");
  }

  // Puts the state into a LAN share directly, without the flow, and starts the watch. No access
  // query is made until the clock moves.
  void shareLan() {
    state.shareUri = "orvix+tls://192.168.1.5:21118#pin.token";
    ASSERT_TRUE(state.watchSharing().ok());
  }
  // Builds a host_access reply in which only the fingerprint, the remaining time and the password
  // vary. Without a password the key is left out altogether, as in the reply to a plain query,
  // rather than sent empty.
  static std::string accessReply(const std::string& fingerprint, int remaining,
                                 const std::string& password = "") {
    std::string text = R"({"ok":true,"fingerprint":")" + fingerprint + R"(","remaining":)" +
                       std::to_string(remaining) +
                       R"(,"viewers":0,"fixed":false,"address":"192.168.1.5:21118")";
    if (!password.empty()) text += R"(,"password":")" + password + R"(")";
    return text + "}";
  }

  // The host and the clock are declared before the state because it is constructed from them;
  // members are built in this order and destroyed in reverse.
  FakeHost host;
  timing::ManualClock clock;
  sharing::ShareState state{host, clock};
  int updates = 0;
  int manageClosed = 0;
  std::vector<QString> notices;
};

TEST_F(ShareStateTest, CountdownKeepsThePasswordUntilZero) {
  shareLan();
  // Queued replies are used up in order, one per call. The first tick makes two calls: a query
  // with 4294967295, whose reply has no password, then one with 0, which brings the password.
  host.queue("host_access", accessReply("aa", 600));                  // first query
  host.queue("host_access", accessReply("aa", 600, "111122223333"));  // the issue
  clock.advance(500);
  ASSERT_TRUE(state.access);
  EXPECT_EQ(host.callsOf("host_access"),
            (std::vector<std::string>{"host_access(4294967295)", "host_access(0)"}));
  EXPECT_EQ(state.access->at("password"), "111122223333");

  // Unchanged: no screen update; each changed value: one update, the password kept.
  host.always("host_access", accessReply("aa", 600));
  // Starting the share already caused updates, so the count is reset to measure only the ticks
  // that follow.
  updates = 0;
  clock.advance(500);
  EXPECT_EQ(updates, 0);
  host.always("host_access", accessReply("aa", 599));
  // 1000 ms covers two ticks. Both read 599, but only the first differs from the stored 600, hence
  // exactly one update. The replies carry no password, so the one still stored has been carried
  // over by the state.
  clock.advance(1000);
  EXPECT_EQ(updates, 1);
  EXPECT_EQ(state.access->at("password"), "111122223333");
  // At zero the password is dropped while the access record itself stays, with remaining 0.
  host.always("host_access", accessReply("aa", 0));
  clock.advance(500);
  EXPECT_EQ(updates, 2);
  EXPECT_FALSE(state.access->contains("password"));
  EXPECT_EQ(state.access->at("remaining"), 0);
  EXPECT_TRUE(notices.empty());
}

TEST_F(ShareStateTest, AFingerprintChangeIssuesANewPasswordThroughTheRelayWhenItWasOn) {
  for (const int relay : {0, 1, 2, 3}) {
    SCOPED_TRACE(relay);
    host.setRelay(relay);
    // Stored access with fingerprint "aa" is what makes the "bb" reply below count as a change.
    state.access = nlohmann::json::parse(accessReply("aa", 300, "111122223333"));
    shareLan();
    host.clearCalls();
    host.queue("host_access", accessReply("bb", 600));
    host.queue("host_access", accessReply("bb", 600, "444455556666"));
    clock.advance(500);
    // With relay state 0 the new password is issued with argument 0; with 1, 2 or 3 it is issued
    // with the device ID.
    const std::string arg = relay >= 1 ? "123456789" : "0";
    EXPECT_EQ(host.callsOf("host_access"),
              (std::vector<std::string>{"host_access(4294967295)", "host_access(" + arg + ")"}));
    EXPECT_EQ(state.access->at("password"), "444455556666");
    EXPECT_EQ(state.relayState, relay);
    // Ends the share so that the next relay value starts from a fresh watch.
    state.clearSharing();
  }
}

TEST_F(ShareStateTest, AFailedSyncDropsAccessSilentlyAndTheNextIssuesANewPassword) {
  shareLan();
  state.access = nlohmann::json::parse(accessReply("aa", 300, "111122223333"));
  host.queue("host_access", R"({"ok":false,"error":"not_sharing"})");
  clock.advance(500);
  EXPECT_FALSE(state.access);
  // The fingerprint is "aa" again, as before the failure, yet a password is issued: the failed
  // sync dropped the stored access, so there is nothing left to compare with.
  host.queue("host_access", accessReply("aa", 600));
  host.queue("host_access", accessReply("aa", 600, "777788889999"));
  clock.advance(500);
  ASSERT_TRUE(state.access);
  EXPECT_EQ(state.access->at("password"), "777788889999");
  EXPECT_TRUE(notices.empty());
}

TEST_F(ShareStateTest, AnAiOrLocalShareNeverQueriesAccess) {
  for (const char* uri : {"orvix+ai://192.168.1.5:4000#p.t", "orvix://127.0.0.1:4000#t"}) {
    state.shareUri = uri;
    // An empty object rather than no value, so that the check below can see the tick drop it. 1500
    // ms gives three ticks, none of which may query access.
    state.access = nlohmann::json::object();
    ASSERT_TRUE(state.watchSharing().ok());
    clock.advance(1500);
    EXPECT_FALSE(state.access);
    EXPECT_TRUE(host.callsOf("host_access").empty());
  }
  state.shareUri = "orvix+ai://192.168.1.5:4000#p.t";
  // For this share the status is -1 without the host being asked, as the empty list of
  // host_relay_status calls confirms.
  EXPECT_EQ(state.relayStatus(), -1);
  EXPECT_TRUE(state.aiActive());
  EXPECT_TRUE(host.callsOf("host_relay_status").empty());
}

TEST_F(ShareStateTest, AStoppedHostClearsTheShareClosesTheManageDialogAndTellsTheUser) {
  shareLan();
  // Set away from the default so that the return to the window scope can be seen.
  state.shareScope = sharing::Scope::desktop;
  state.shareControl = true;
  host.always("host_access", accessReply("aa", 600, "111122223333"));
  clock.advance(500);
  host.setActive(0);
  clock.advance(500);
  EXPECT_FALSE(state.shareUri);
  EXPECT_FALSE(state.access);
  EXPECT_FALSE(state.watching());
  EXPECT_EQ(state.shareScope, sharing::Scope::window);
  EXPECT_EQ(manageClosed, 1);
  EXPECT_EQ(notices, std::vector<QString>{QStringLiteral("共享已停止，邀请链接已失效。")});
  // Ten more tick periods must add no host_active call, which shows that the watch has really
  // ended and is not just idling.
  const auto activeCalls = host.callsOf("host_active").size();
  clock.advance(5000);
  EXPECT_EQ(host.callsOf("host_active").size(), activeCalls);

  // Nothing happens on a tick while the screen is not shown.
  state.events.mounted = [] { return false; };
  // The host still reports 0 active shares here, so a tick that did its work would clear this
  // share; its survival shows that `mounted` holds the tick back.
  state.shareUri = "orvix://127.0.0.1:1#t";
  ASSERT_TRUE(state.watchSharing().ok());
  clock.advance(500);
  EXPECT_TRUE(state.shareUri);
}

TEST_F(ShareStateTest, StopCallsTheHostAndClears) {
  shareLan();
  state.stop();
  EXPECT_EQ(host.callsOf("host_stop").size(), 1u);
  EXPECT_FALSE(state.shareUri);
  EXPECT_FALSE(state.watching());
  // Without the host_active entry the watch cannot work, so starting it fails with a load error
  // that names the entry.
  host.remove("host_active");
  state.shareUri = "orvix://127.0.0.1:1#t";
  EXPECT_EQ(state.watchSharing().error(), HostFailure::load("host_active"));
}

TEST_F(ShareStateTest, RefreshPasswordTellsTheUserNeverThePassword) {
  shareLan();
  // The clock is never advanced in this test, so each host_access call comes from refreshPassword
  // itself: true passes the device ID, false passes 0.
  host.queue("host_access", accessReply("aa", 600, "111122223333"));
  state.refreshPassword(true);
  EXPECT_EQ(host.callsOf("host_access").back(), "host_access(123456789)");
  host.queue("host_access", R"({"ok":false,"error":"not_sharing"})");
  state.refreshPassword(false);
  EXPECT_EQ(host.callsOf("host_access").back(), "host_access(0)");
  // One character that is not a digit makes the device ID unusable. The user gets the same notice
  // as for a share that is not on, but the host is not called, so the count stays at 2.
  state.deviceId = QStringLiteral("12345678x");
  state.refreshPassword(true);
  EXPECT_EQ(notices, (std::vector<QString>{QStringLiteral("已生成新的临时密码"),
                                           QStringLiteral("请先开启局域网共享。"),
                                           QStringLiteral("请先开启局域网共享。")}));
  EXPECT_EQ(host.callsOf("host_access").size(), 2u);
}

TEST_F(ShareStateTest, DerivedTexts) {
  EXPECT_EQ(state.shareMode(), QStringLiteral("只读"));
  state.shareControl = true;
  state.shareAudio = true;
  state.shareClipboard = true;
  EXPECT_EQ(state.shareMode(), QStringLiteral("允许控制 · 系统声音 · 文本剪贴板"));
  EXPECT_EQ(state.previewAddress(), QString());
  // Two addresses are given and the preview takes the first, joined with the port; before this the
  // preview was empty.
  state.preferences =
      sharing::ShareSettingsRecord::read({{"ips", {"192.168.1.5", "10.0.0.2"}}, {"port", 21119}});
  EXPECT_EQ(state.previewAddress(), QStringLiteral("192.168.1.5:21119"));
  EXPECT_EQ(sharing::scopeLabel(sharing::Scope::windows), QStringLiteral("所有可见窗口"));
}

// Tries both sides of each private range: for 172.x the second octet must be 16 to 31, so 15 and
// 32 fail. Loopback, link-local and IPv6 addresses are valid questions answered with false, while
// malformed text is an error of kind address, including an octet of 256 or a leading space.
TEST(Ipv4, PrivateAddressBoundaries) {
  const std::pair<const char*, bool> cases[] = {
      {"10.0.0.0", true},        {"10.255.255.255", true}, {"9.255.255.255", false},
      {"11.0.0.0", false},       {"172.15.0.1", false},    {"172.16.0.1", true},
      {"172.31.255.255", true},  {"172.32.0.1", false},    {"192.168.0.0", true},
      {"192.168.255.255", true}, {"192.169.0.1", false},   {"192.167.255.255", false},
      {"127.0.0.1", false},      {"169.254.1.1", false},   {"fd00::1", false},
  };
  for (const auto& [text, expected] : cases) {
    SCOPED_TRACE(text);
    auto answer = sharing::privateAddress(text);
    ASSERT_TRUE(answer.ok());
    EXPECT_EQ(answer.value(), expected);
  }
  for (const char* bad : {"", "192.168.1", "192.168.1.256", "host", " 10.0.0.1"}) {
    EXPECT_EQ(sharing::privateAddress(bad).error().kind, HostFailure::Kind::address) << bad;
  }
}

TEST(Ipv4, BindFoldsFirstOctetMostSignificant) {
  EXPECT_EQ(sharing::bind("10.0.0.2").value(), 0x0A000002u);
  EXPECT_EQ(sharing::bind("192.168.1.5").value(), 0xC0A80105u);
  EXPECT_EQ(sharing::bind("255.255.255.255").value(), 0xFFFFFFFFu);
  EXPECT_FALSE(sharing::bind("fd00::1").ok());
}

}  // namespace
