// The share flow on the fake table with scripted dialogs: the effective choices and the
// calls they lead to, the confirmations, the port dialog, the failure paths (each stops a
// share that was started), the manage dialog's copy and stop, the automatic share, and the
// texts of the share button and the peer label.
#include <gtest/gtest.h>

#include <QCoro/QCoroTask>

#include <functional>
#include <string>
#include <vector>

#include "app/net/manual_clock.h"
#include "app/sharing/share_flow.h"
#include "fake_host.h"

namespace {

using sharing::Scope;
using sharingtest::FakeHost;

constexpr const char* kWindows =
    R"({"ok":true,"windows":[{"xid":7,"title":"编辑器","fits":true},{"xid":9,"title":"big","fits":false}]})";
constexpr const char* kMonitors =
    R"({"ok":true,"monitors":[{"key":40,"primary":false,"size":[800,600],"origin":[1920,0]},{"key":41,"primary":true,"size":[1920,1080],"origin":[0,0]}]})";
constexpr const char* kAddresses =
    R"({"ok":true,"addresses":["192.168.1.5","192.168.1.5","10.0.0.2"]})";
constexpr const char* kPrefs =
    R"({"ok":true,"port":21118,"autoPort":false,"fixed":false,"ips":["192.168.1.5"]})";
constexpr const char* kLanUri = "orvix+tls://192.168.1.5:21118#abcdef01.tok3n";

class FakeDialogs final : public sharing::ShareDialogs {
 public:
  std::function<bool(sharing::ShareDialogModel&)> onShare = [](auto&) { return true; };
  std::function<void(sharing::ManageSession&)> onManage = [](auto&) {};
  bool aiAnswer = true;
  bool desktopAnswer = true;
  std::vector<bool> portAnswers;
  std::vector<std::string> opened;  // "share", "ai", "desktop", "port", "manage"
  std::vector<QString> failures;
  std::vector<QString> portTexts;
  int manageClosed = 0;

  QCoro::Task<bool> share(sharing::ShareDialogModel& model,
                          std::function<QCoro::Task<>()>) override {
    opened.push_back("share");
    co_return onShare(model);
  }
  QCoro::Task<bool> confirmAi(const sharing::ShareChoices&) override {
    opened.push_back("ai");
    co_return aiAnswer;
  }
  QCoro::Task<bool> confirmDesktop(const sharing::ShareChoices&) override {
    opened.push_back("desktop");
    co_return desktopAnswer;
  }
  QCoro::Task<bool> port(int port, const QString& text) override {
    opened.push_back("port " + std::to_string(port));
    portTexts.push_back(text);
    bool answer = !portAnswers.empty() && portAnswers.front();
    if (!portAnswers.empty()) portAnswers.erase(portAnswers.begin());
    co_return answer;
  }
  QCoro::Task<> manage(sharing::ManageSession& session) override {
    opened.push_back("manage");
    onManage(session);
    co_return;
  }
  void closeManage() override { ++manageClosed; }
  void failure(const QString& text) override { failures.push_back(text); }
};

class ShareFlowTest : public testing::Test {
 protected:
  ShareFlowTest() {
    host.always("host_list", kWindows);
    host.always("host_monitors", kMonitors);
    host.always("host_addresses", kAddresses);
    host.always("vl_settings", kPrefs);
    host.always("host_start", R"({"ok":true,"uri":"orvix://127.0.0.1:4000#tok"})");
    host.always("host_start_monitor", R"({"ok":true,"uri":"orvix://127.0.0.1:4000#tok"})");
    host.always("host_start_ai", R"({"ok":true,"uri":"orvix+ai://192.168.1.5:4100#pin.tok"})");
    host.always("host_direct", std::string(R"({"ok":true,"uri":")") + kLanUri + R"("})");
    host.always(
        "host_access",
        R"({"ok":true,"fingerprint":"ff","remaining":600,"viewers":0,"fixed":false,"address":"192.168.1.5:21118","password":"123412341234"})");
    state.events.notice = [this](const QString& text) { notices.push_back(text); };
    state.deviceId = QStringLiteral("123456789");
  }

  // startup: the record's "startup" member for the automatic share.
  void run(std::optional<nlohmann::json> startup = std::nullopt) {
    std::optional<sharing::StartupShare> share;
    if (startup) {
      nlohmann::json record = nlohmann::json::object();
      record["startup"] = std::move(*startup);
      share = sharing::ShareSettingsRecord::read(record).startup;
    }
    QCoro::waitFor(flow.share(std::move(share)));
  }
  // The host calls that start or extend a share, in order.
  std::vector<std::string> shareCalls() const {
    std::vector<std::string> found;
    for (const auto& call : host.calls()) {
      for (const char* prefix : {"host_start", "host_direct", "host_clipboard", "host_audio",
                                 "host_stop", "host_access(0", "host_access(1"}) {
        if (call.rfind(prefix, 0) == 0) found.push_back(call);
      }
    }
    return found;
  }

  FakeHost host;
  timing::ManualClock clock;
  sharing::ShareState state{host, clock};
  FakeDialogs dialogs;
  sharing::ShareFlowHooks hooks{
      {}, {}, {}, [this](const QString& t) { clipboard.push_back(t); }, {}};
  sharing::ShareFlow flow{state, host, dialogs, hooks};
  std::vector<QString> notices;
  std::vector<QString> clipboard;
};

// What the user picks in the share dialog; a flag left out is off.
struct PickedChoices {
  Scope scope = Scope::window;
  bool address = false;  // share on 192.168.1.5 rather than on this PC only
  bool control = false;
  bool ai = false;
  bool audio = false;
  bool clipboard = false;
};

struct ChoiceCase {
  const char* name;
  PickedChoices picked;
  std::vector<std::string> calls;    // the share calls the flow makes
  std::vector<std::string> dialogs;  // the dialogs it opens, in order
  bool shareControl;                 // the share's control flag afterwards
};

TEST_F(ShareFlowTest, EffectiveChoicesDecideTheStartCallAndItsAdditions) {
  const std::string lan = "host_direct(3232235781)";  // 192.168.1.5
  const ChoiceCase cases[] = {
      {.name = "local desktop is view only",
       .picked = {.scope = Scope::desktop, .control = true, .audio = true, .clipboard = true},
       .calls = {"host_start_monitor(41,0)"},
       .dialogs = {"share", "manage"},
       .shareControl = false},
      {.name = "lan desktop with everything",
       .picked = {.scope = Scope::desktop,
                  .address = true,
                  .control = true,
                  .audio = true,
                  .clipboard = true},
       .calls = {"host_start_monitor(41,1)", lan, "host_clipboard()", "host_audio()",
                 "host_access(0)"},
       .dialogs = {"share", "desktop", "manage"},
       .shareControl = true},
      {.name = "lan desktop, clipboard without control",
       .picked = {.scope = Scope::desktop, .address = true, .audio = true, .clipboard = true},
       .calls = {"host_start_monitor(41,0)", lan, "host_audio()", "host_access(0)"},
       .dialogs = {"share", "manage"},
       .shareControl = false},
      {.name = "local window with control",
       .picked = {.scope = Scope::window, .control = true},
       .calls = {"host_start(7,0,1)"},
       .dialogs = {"share", "manage"},
       .shareControl = true},
      {.name = "local windows with control",
       .picked = {.scope = Scope::windows, .control = true},
       .calls = {"host_start(7,1,1)"},
       .dialogs = {"share", "manage"},
       .shareControl = true},
      {.name = "lan window is view only",
       .picked = {.scope = Scope::window,
                  .address = true,
                  .control = true,
                  .audio = true,
                  .clipboard = true},
       .calls = {"host_start(7,0,0)", lan, "host_access(0)"},
       .dialogs = {"share", "manage"},
       .shareControl = false},
      {.name = "ai may act",
       .picked = {.scope = Scope::window, .address = true, .control = true, .ai = true},
       .calls = {"host_start_ai(7,3232235781,1)"},
       .dialogs = {"share", "ai", "manage"},
       .shareControl = true},
      {.name = "ai only looks",
       .picked = {.scope = Scope::window, .address = true, .ai = true},
       .calls = {"host_start_ai(7,3232235781,0)"},
       .dialogs = {"share", "ai", "manage"},
       .shareControl = false},
      {.name = "ai needs a single window",
       .picked = {.scope = Scope::windows, .address = true, .control = true, .ai = true},
       .calls = {"host_start(7,1,0)", lan, "host_access(0)"},
       .dialogs = {"share", "manage"},
       .shareControl = false},
      {.name = "ai needs an address",
       .picked = {.scope = Scope::window, .ai = true},
       .calls = {"host_start(7,0,0)"},
       .dialogs = {"share", "manage"},
       .shareControl = false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    host.clearCalls();
    dialogs.opened.clear();
    const PickedChoices& p = c.picked;
    dialogs.onShare = [&p](sharing::ShareDialogModel& model) {
      auto& ch = model.choices();
      ch.scope = p.scope;
      ch.address = p.address ? std::optional<QString>(QStringLiteral("192.168.1.5")) : std::nullopt;
      ch.control = p.control;
      ch.ai = p.ai;
      ch.audio = p.audio;
      ch.clipboard = p.clipboard;
      return true;
    };
    run();
    EXPECT_EQ(shareCalls(), c.calls);
    EXPECT_EQ(dialogs.opened, c.dialogs);
    EXPECT_EQ(state.shareControl, c.shareControl);
    EXPECT_EQ(state.shareAudio, p.audio && p.scope == Scope::desktop && p.address);
    EXPECT_EQ(state.shareClipboard,
              p.clipboard && p.control && p.scope == Scope::desktop && p.address);
    EXPECT_TRUE(dialogs.failures.empty());
    ASSERT_TRUE(state.shareUri);
    EXPECT_TRUE(state.watching());
    state.stop();
  }
}

TEST_F(ShareFlowTest, CancelledDialogsStartNothing) {
  for (int which = 0; which < 3; ++which) {
    SCOPED_TRACE(which);
    dialogs.onShare = [which](sharing::ShareDialogModel& model) {
      auto& ch = model.choices();
      if (which == 1) {
        ch.scope = Scope::window;
        ch.ai = true;
      } else {
        ch.control = true;
      }
      return which != 0;
    };
    dialogs.aiAnswer = false;
    dialogs.desktopAnswer = false;
    run();
    EXPECT_TRUE(shareCalls().empty());
    EXPECT_FALSE(state.shareUri);
    EXPECT_TRUE(dialogs.failures.empty());
  }
}

TEST_F(ShareFlowTest, DefaultsAndTheShareDialogsEdits) {
  std::optional<sharing::ShareChoices> seen;
  dialogs.onShare = [&](sharing::ShareDialogModel& model) {
    seen = model.choices();
    EXPECT_EQ(model.confirmText(), QStringLiteral("局域网只读共享"));
    EXPECT_EQ(model.portButtonText(), QStringLiteral("端口 21118 · 指定 · 临时密码 · 修改"));
    EXPECT_EQ(model.addressItems(), (QStringList{QStringLiteral("局域网直连 · 192.168.1.5"),
                                                 QStringLiteral("局域网直连 · 10.0.0.2"),
                                                 QStringLiteral("仅本机 / 手动转发")}));
    model.setControl(true);
    EXPECT_EQ(model.confirmText(), QStringLiteral("局域网共享并允许控制"));
    model.chooseSegment(false);
    EXPECT_EQ(model.choices().address, std::nullopt);
    EXPECT_FALSE(model.choices().control);
    EXPECT_EQ(model.permissions(), sharing::ShareDialogModel::Permissions::localWindows);
    model.chooseAddress(1);
    EXPECT_EQ(model.choices().scope, Scope::window);
    model.setAi(true);
    EXPECT_EQ(model.confirmText(), QStringLiteral("创建 AI 只读邀请"));
    EXPECT_EQ(model.portButtonText(), std::nullopt);
    return false;
  };
  run();
  ASSERT_TRUE(seen);
  EXPECT_EQ(seen->scope, Scope::desktop);
  EXPECT_EQ(seen->monitor, 1);  // the primary monitor
  EXPECT_EQ(seen->address, QStringLiteral("192.168.1.5"));
  EXPECT_EQ(seen->window, 7u);
  EXPECT_EQ(seen->options.windows.size(), 1u);  // the window that does not fit is dropped
  EXPECT_EQ(seen->options.addresses.size(), 2);
  EXPECT_EQ(seen->monitorText(), QStringLiteral("主显示器 · 1920×1080 · (0, 0)"));

  // Only windows and no LAN address: "窗口" with "仅本机 / 手动转发".
  host.always("host_monitors", R"({"ok":true,"monitors":[]})");
  host.always("host_addresses", R"({"ok":true,"addresses":[]})");
  dialogs.onShare = [&](sharing::ShareDialogModel& model) {
    EXPECT_EQ(model.choices().scope, Scope::window);
    EXPECT_EQ(model.addressIndex(), 0);
    EXPECT_FALSE(model.desktopSegmentEnabled());
    return false;
  };
  run();
  host.always("host_list", R"({"ok":true,"windows":[]})");
  run();
  EXPECT_EQ(notices.back(), QStringLiteral("未找到可共享的显示器或窗口。请检查桌面状态后重试。"));
}

TEST_F(ShareFlowTest, PortDialogRetriesOnceOrStopsTheShare) {
  dialogs.onShare = [](sharing::ShareDialogModel& model) {
    model.choices().scope = Scope::window;
    return true;
  };
  // Retry: the two-member save, then host_direct once more.
  host.queue("host_direct", R"({"ok":false,"error":"port_in_use"})");
  host.queue("vl_settings", kPrefs);  // the flow's first read
  host.queue("vl_settings", R"({"ok":true,"port":21118,"autoPort":true,"fixed":false,"ips":[]})");
  dialogs.portAnswers = {true};
  run();
  EXPECT_EQ(host.requests()[1], R"({"op":"save","port":21118,"autoPort":true})");
  EXPECT_EQ(host.callsOf("host_direct").size(), 2u);
  EXPECT_EQ(state.shareUri, kLanUri);
  EXPECT_EQ(dialogs.portTexts.size(), 1u);
  EXPECT_EQ(std::count(dialogs.opened.begin(), dialogs.opened.end(), "port 21118"), 1);
  state.stop();

  // Cancel: the started share is stopped, no failure dialog.
  host.clearCalls();
  host.queue("host_direct", R"({"ok":false,"error":"port_denied"})");
  dialogs.portAnswers = {false};
  run();
  EXPECT_EQ(shareCalls(), (std::vector<std::string>{"host_start(7,0,0)", "host_direct(3232235781)",
                                                    "host_stop()"}));
  EXPECT_FALSE(state.shareUri);
  EXPECT_TRUE(dialogs.failures.empty());

  // A refused save keeps the preferences, stops the share and says so.
  host.clearCalls();
  host.queue("host_direct", R"({"ok":false,"error":"port_in_use"})");
  host.queue("vl_settings", kPrefs);
  host.queue("vl_settings", R"({"ok":false,"error":"share_settings"})");
  dialogs.portAnswers = {true};
  run();
  EXPECT_EQ(host.callsOf("host_stop").size(), 1u);
  EXPECT_EQ(host.callsOf("host_direct").size(), 1u);
  EXPECT_FALSE(state.preferences.autoPort);
  EXPECT_EQ(dialogs.failures.size(), 1u);

  // With the automatic port on, a busy port is a plain failure.
  host.clearCalls();
  dialogs.failures.clear();
  host.always("vl_settings", R"({"ok":true,"port":21118,"autoPort":true})");
  host.queue("host_direct", R"({"ok":false,"error":"port_in_use"})");
  run();
  EXPECT_EQ(host.callsOf("host_stop").size(), 1u);
  EXPECT_EQ(dialogs.failures.size(), 1u);
}

TEST_F(ShareFlowTest, EveryFailureAfterTheStartCallStopsTheShare) {
  struct FailCase {
    const char* entry;
    const char* reply;
    bool stops;
  };
  const FailCase cases[] = {
      {"host_start_monitor", R"({"ok":false,"error":"capture_failed"})", false},
      {"host_start_monitor", R"({"ok":true})", true},  // started, but no invitation
      {"host_direct", R"({"ok":false,"error":"bind_failed"})", true},
      {"host_direct", R"({"ok":true,"uri":5})", true},
      {"host_clipboard", R"({"ok":false,"error":"clipboard_unavailable"})", true},
      {"host_audio", R"({"ok":false,"error":"audio_unavailable"})", true},
  };
  dialogs.onShare = [](sharing::ShareDialogModel& model) {
    auto& ch = model.choices();
    ch.control = ch.audio = ch.clipboard = true;
    return true;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.entry) + " " + c.reply);
    host.clearCalls();
    dialogs.failures.clear();
    host.queue(c.entry, c.reply);
    run();
    EXPECT_EQ(host.callsOf("host_stop").size(), c.stops ? 1u : 0u);
    EXPECT_FALSE(state.shareUri);
    EXPECT_FALSE(state.watching());
    EXPECT_EQ(dialogs.failures.size(), 1u);
  }
  // A missing entry is a load failure with its own text, after stopping what runs.
  host.clearCalls();
  dialogs.failures.clear();
  host.remove("host_audio");
  run();
  EXPECT_EQ(host.callsOf("host_stop").size(), 1u);
  EXPECT_EQ(dialogs.failures,
            std::vector<QString>{QStringLiteral("无法加载共享组件，请完整解压同一版本的安装包。")});
  EXPECT_EQ(host.liveReplies(), 0u);
}

TEST_F(ShareFlowTest, ManageDialogCopiesOnlyWhileTheShareRuns) {
  dialogs.onManage = [this](sharing::ManageSession& session) {
    const auto texts = session.texts();
    EXPECT_EQ(texts.title, QStringLiteral("正在共享 · 整个桌面"));
    EXPECT_EQ(texts.firstLine, QStringLiteral("局域网直连 · 只读    192.168.1.5:21118"));
    EXPECT_EQ(texts.monitorLine, QStringLiteral("主显示器 · 1920×1080 · (0, 0)"));
    EXPECT_TRUE(texts.lan);
    EXPECT_EQ(session.pin(), QStringLiteral("ABCDEF01"));
    EXPECT_TRUE(session.copyBrowser());
    EXPECT_TRUE(session.copyInvite());
    EXPECT_EQ(clipboard,
              (std::vector<QString>{QStringLiteral("https://192.168.1.5:21118/#web=tok3n"),
                                    QString::fromUtf8(kLanUri)}));
    EXPECT_EQ(notices, (std::vector<QString>{QStringLiteral("浏览器链接已复制"),
                                             QStringLiteral("邀请链接已复制")}));
    // The host stops the share while the dialog is open: the watch closes the dialog, and
    // copying afterwards copies nothing.
    host.setActive(0);
    clock.advance(500);
    EXPECT_EQ(dialogs.manageClosed, 1);
    EXPECT_FALSE(session.copyInvite());
    EXPECT_EQ(clipboard.size(), 2u);
  };
  run();
  EXPECT_FALSE(flow.manageOpen());
  // No notice carries the one-time password or the invitation's token.
  for (const auto& n : notices) {
    EXPECT_FALSE(n.contains(QStringLiteral("1234"))) << n.toStdString();
    EXPECT_FALSE(n.contains(QStringLiteral("tok3n"))) << n.toStdString();
  }
}

TEST_F(ShareFlowTest, ManageDialogStopsTheShareAndASecondPressReopensIt) {
  int opened = 0;
  dialogs.onShare = [](sharing::ShareDialogModel& model) {
    model.choices().scope = Scope::window;
    model.choices().address.reset();
    return true;
  };
  dialogs.onManage = [&](sharing::ManageSession& session) {
    ++opened;
    EXPECT_EQ(session.texts().firstLine, QStringLiteral("仅本机或手动转发 · 只读"));
    if (opened == 2) session.stop();
  };
  run();
  run();  // sharing: straight to the manage dialog
  EXPECT_EQ(opened, 2);
  EXPECT_EQ(host.callsOf("host_start").size(), 1u);
  EXPECT_EQ(host.callsOf("host_stop").size(), 1u);
  EXPECT_FALSE(state.shareUri);
}

TEST_F(ShareFlowTest, AutomaticShare) {
  const nlohmann::json startup = {{"ip", "192.168.1.5"}, {"control", true}, {"relay", true}};
  run(startup);
  EXPECT_EQ(shareCalls(),
            (std::vector<std::string>{"host_start_monitor(41,1)", "host_direct(3232235781)",
                                      "host_access(0)", "host_access(123456789)"}));
  EXPECT_TRUE(dialogs.opened.empty());
  EXPECT_EQ(notices, std::vector<QString>{QStringLiteral("已自动共享主显示器，允许远程控制。")});
  state.stop();

  // Refused: an address that is not private, not offered, or a share already running.
  notices.clear();
  for (const char* ip : {"8.8.8.8", "10.0.0.2", "not an address"}) {
    run(nlohmann::json{{"ip", ip}, {"control", false}});
  }
  EXPECT_EQ(notices, std::vector<QString>(
                         3, QStringLiteral("未自动共享，请检查「密码与端口」中的局域网地址。")));

  // Refused after reading the options: no primary monitor.
  notices.clear();
  host.clearCalls();
  host.always("host_monitors",
              R"({"ok":true,"monitors":[{"key":40,"primary":false,"size":[1,1],"origin":[0,0]}]})");
  run(nlohmann::json{{"ip", "192.168.1.5"}});
  EXPECT_EQ(notices,
            std::vector<QString>{QStringLiteral("未自动共享，请检查主显示器和局域网地址。")});
  EXPECT_TRUE(host.callsOf("host_start").empty());
  EXPECT_FALSE(state.shareUri);
}

TEST(ShareTexts, ConfirmationsAndTheAiManageLine) {
  sharing::ShareChoices c;
  c.options.windows = {{7, QStringLiteral("编辑器")}};
  c.options.monitors = {{41, true, 1920, 1080, 0, 0}};
  c.window = 7;
  c.control = true;
  EXPECT_EQ(sharing::aiConfirmTitle(true), QStringLiteral("允许 AI 操作窗口？"));
  EXPECT_EQ(
      sharing::aiConfirmText(c),
      QStringLiteral(
          "窗口 #7  编辑器\n\nAI 将获取画面、控件名称、类型、状态和位置。画面与标签可能含敏感信息。"
          "\nAI 可填写文本和点击控件，包括提交表单。\n\n仅限一个客户端，15 分钟后失效。"
          "在本机按 Ctrl+Alt+F10 可紧急停止共享。"));
  c.clipboard = true;
  EXPECT_EQ(
      sharing::desktopConfirmText(c),
      QStringLiteral("主显示器 · 1920×1080 · (0, "
                     "0)\n获得邀请链接的人可以操作鼠标和键盘、打开文件或修改系统设置。"
                     "请只将链接发给你信任的人。\n\n已允许读写文本剪贴板，可能包含密码或验证码。"
                     "\n\n在本机按 Ctrl+Alt+F10 可紧急停止共享。"));
  EXPECT_EQ(sharing::portDialogTitle(21118), QStringLiteral("端口 21118 无法使用"));

  FakeHost host;
  timing::ManualClock clock;
  sharing::ShareState state(host, clock);
  state.shareUri = "orvix+ai://192.168.1.5:4100#pin.tok";
  const auto texts = sharing::manageTexts(state, *state.shareUri);
  EXPECT_EQ(texts.title, QStringLiteral("正在共享 · 单个窗口"));
  EXPECT_EQ(texts.firstLine, QStringLiteral("AI 专用 · 只读 · 15 分钟有效 · 192.168.1.5"));
  EXPECT_EQ(texts.copyButton, QStringLiteral("复制 AI 邀请"));
  EXPECT_TRUE(texts.stopKeyHint);
  EXPECT_FALSE(texts.lan);
  EXPECT_FALSE(texts.monitorLine);
}

TEST(ShareTexts, ShareButtonAndPeerLabel) {
  FakeHost host;
  timing::ManualClock clock;
  sharing::ShareState state(host, clock);
  EXPECT_EQ(sharing::shareButton(state).text, QStringLiteral("共享本机"));
  state.loadingOptions = true;
  EXPECT_EQ(sharing::shareButton(state).text, QStringLiteral("正在读取窗口和网卡…"));
  EXPECT_FALSE(sharing::shareButton(state).enabled);
  state.loadingOptions = false;
  state.shareUri = "orvix://127.0.0.1:1#t";
  EXPECT_EQ(sharing::shareButton(state).text, QStringLiteral("正在共享 · 管理"));
  EXPECT_TRUE(sharing::shareButton(state).broadcast);
  state.shareScope = Scope::desktop;
  state.shareControl = true;
  EXPECT_EQ(sharing::shareButton(state).text, QStringLiteral("桌面共享 · 允许控制"));
  state.shareUri = "orvix+ai://1.2.3.4:5#p.t";
  EXPECT_EQ(sharing::shareButton(state).text, QStringLiteral("AI 共享 · 允许控制"));

  const std::pair<const char*, const char*> labels[] = {
      {"orvix+relay://123456789#pin.tok", "中继 · 123 456 789"},
      {"orvix+relay://12345#pin.tok", "中继连接"},
      {"orvix+relay://12345678a#pin.tok", "中继连接"},
      {"orvix+relay://123456789", "中继 · 123 456 789"},
      {"orvix+tls://192.168.1.5:21118#pin.tok", "局域网 · 192.168.1.5:21118"},
      {"orvix://127.0.0.1:4000#tok", "本地连接"},
      {"", "本地连接"},
  };
  for (const auto& [endpoint, label] : labels) {
    EXPECT_EQ(sharing::peerLabel(QString::fromUtf8(endpoint)), QString::fromUtf8(label))
        << endpoint;
  }
}

}  // namespace
