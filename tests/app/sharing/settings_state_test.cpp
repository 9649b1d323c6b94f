// "密码与端口": the checks of a save in their order, the exact request, the reply's
// acceptance, and what the edits enable and clear.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QString>
#include <nlohmann/json.hpp>

#include "app/sharing/settings_state.h"

namespace sharing {
namespace {

using Json = nlohmann::json;

const QString kPortMessage = QStringLiteral("请输入 1024 到 65535 之间的端口号。");
const QString kPasswordMessage = QStringLiteral("固定密码需 12 到 128 个字符，首尾不能有空格。");
const QString kMismatchMessage = QStringLiteral("两次输入的密码不一致。");
const QString kIpMessage = QStringLiteral("请选择可用的局域网地址，或关闭自动共享。");
const QString kSaveFailed = QStringLiteral("保存失败，请检查设置和目录写入权限。");

// A saver that records each request and keeps its completion for the test to call.
struct FakeSaver {
  std::vector<std::string> requests;  // compact JSON, in member order
  std::function<void(SaveResult)> done;

  SaveSettings saver() {
    return [this](nlohmann::ordered_json request, std::function<void(SaveResult)> d) {
      requests.push_back(request.dump());
      wipePassword(request);
      done = std::move(d);
    };
  }
};

struct Dialog {
  FakeSaver saver;
  std::vector<Json> saved;
  int cleared = 0;
  std::unique_ptr<ShareSettingsState> state;

  explicit Dialog(ShareSettingsInputs inputs) {
    ShareSettingsState::Events events;
    events.saved = [this](const Json& r) { saved.push_back(r); };
    events.passwordsCleared = [this] { ++cleared; };
    state = std::make_unique<ShareSettingsState>(std::move(inputs), saver.saver(), events);
  }
};

ShareSettingsInputs fixedPort(int port = 21118) {
  ShareSettingsInputs in;
  in.port = port;
  in.autoPort = false;
  in.ips = {"192.168.1.5", "10.0.0.2"};
  return in;
}

QString repeat(const QString& unit, int n) { return unit.repeated(n); }

TEST(ShareSettingsSave, PortMustBeFrom1024To65535) {
  const struct {
    const char* text;
    bool accepted;
  } cases[] = {{"1023", false}, {"1024", true}, {"65535", true}, {"65536", false},
               {"", false},     {"0", false},   {"01024", true}};
  for (const auto& c : cases) {
    Dialog d(fixedPort());
    d.state->setPortText(QString::fromLatin1(c.text));
    d.state->save({}, {});
    if (c.accepted) {
      EXPECT_FALSE(d.state->message()) << c.text;
      ASSERT_EQ(d.saver.requests.size(), 1u) << c.text;
      EXPECT_EQ(d.saver.requests[0], R"({"port":)" +
                                         std::to_string(QString::fromLatin1(c.text).toInt()) +
                                         R"(,"autoPort":false,"password":null})");
    } else {
      EXPECT_EQ(d.state->message(), kPortMessage) << c.text;
      EXPECT_TRUE(d.saver.requests.empty()) << c.text;
    }
  }
}

TEST(ShareSettingsSave, NewPasswordRules) {
  const QString han = QString::fromUtf16(u"密");
  const QString emoji = QString::fromUtf16(u"\U0001F511");  // one code point, two units
  const struct {
    QString password;
    QString confirm;
    std::optional<QString> message;  // none: the save goes out
  } cases[] = {
      {repeat("a", 11), repeat("a", 11), kPasswordMessage},
      {repeat("a", 12), repeat("a", 12), std::nullopt},
      {repeat("a", 128), repeat("a", 128), std::nullopt},
      {repeat("a", 129), repeat("a", 129), kPasswordMessage},
      {repeat(han, 12), repeat(han, 12), std::nullopt},
      {repeat(han, 11), repeat(han, 11), kPasswordMessage},
      {repeat(emoji, 12), repeat(emoji, 12), std::nullopt},
      {" " + repeat("a", 12), " " + repeat("a", 12), kPasswordMessage},
      {repeat("a", 12) + " ", repeat("a", 12) + " ", kPasswordMessage},
      {QString::fromUtf16(u"\u3000") + repeat("a", 12), {}, kPasswordMessage},
      {QChar(0xFEFF) + repeat("a", 12), {}, kPasswordMessage},
      {"aaaaaa aaaaaa", "aaaaaa aaaaaa", std::nullopt},
      {"aaaaaa\taaaaaa", "aaaaaa\taaaaaa", kPasswordMessage},
      {"aaaaaa\x7F"
       "aaaaaa",
       "aaaaaa\x7F"
       "aaaaaa",
       kPasswordMessage},
      {QString(QChar(0)) + repeat("a", 12), {}, kPasswordMessage},
      {repeat("a", 12) + QChar(0xD800), {}, kPasswordMessage},  // a lone surrogate
      {repeat("a", 12), repeat("a", 13), kMismatchMessage},
      {repeat("a", 12), {}, kMismatchMessage},
      {{}, {}, kPasswordMessage},  // no password stored: one must be set
  };
  for (const auto& c : cases) {
    ShareSettingsInputs in = fixedPort();
    Dialog d(in);
    d.state->setFixedEnabled(true);
    d.state->save(c.password, c.confirm);
    EXPECT_EQ(d.state->message(), c.message) << c.password.toStdString();
    EXPECT_EQ(d.saver.requests.size(), c.message ? 0u : 1u) << c.password.toStdString();
  }
}

TEST(ShareSettingsSave, ChecksRunInOrder) {
  ShareSettingsInputs in = fixedPort();
  in.fixed = true;
  in.startup = StartupShare{"172.16.0.9", false, false, false, false};  // not among ips
  {
    Dialog d(in);
    d.state->setPortText("80");
    d.state->save(repeat("a", 3), "b");
    EXPECT_EQ(d.state->message(), kPortMessage);
  }
  {
    Dialog d(in);
    d.state->save(repeat("a", 3), "b");
    EXPECT_EQ(d.state->message(), kPasswordMessage);
  }
  {
    Dialog d(in);
    d.state->save(repeat("a", 12), "b");
    EXPECT_EQ(d.state->message(), kMismatchMessage);
  }
  {
    Dialog d(in);
    d.state->save({}, {});  // keeps the stored password
    EXPECT_EQ(d.state->message(), kIpMessage);
    d.state->chooseIp("10.0.0.2");
    d.state->save({}, {});
    EXPECT_FALSE(d.state->message());
    EXPECT_EQ(d.saver.requests.size(), 1u);
  }
}

TEST(ShareSettingsSave, RequestMembersInOrder) {
  const StartupShare startup{"192.168.1.5", true, true, true, true};
  const struct {
    const char* name;
    bool fixed;
    std::optional<StartupShare> startup;
    std::function<void(ShareSettingsState&)> edit;
    QString password;
    std::string request;
  } cases[] = {
      {"stored password kept",
       true,
       std::nullopt,
       [](ShareSettingsState&) {},
       {},
       R"({"port":21118,"autoPort":false})"},
      {"switched off with a startup",
       true,
       startup,
       [](ShareSettingsState& s) { s.setFixedEnabled(false); },
       {},
       R"({"port":21118,"autoPort":false,"startup":null,"password":null})"},
      {"startup kept with its flags",
       true,
       startup,
       [](ShareSettingsState&) {},
       {},
       R"({"port":21118,"autoPort":false,"startup":{"ip":"192.168.1.5","control":true,)"
       R"("relay":true,"lockControl":true,"copyOut":true}})"},
      {"control off drops the flags",
       true,
       startup,
       [](ShareSettingsState& s) {
         s.setControl(false);
         s.setControl(true);
       },
       {},
       R"({"port":21118,"autoPort":false,"startup":{"ip":"192.168.1.5","control":true,)"
       R"("relay":true}})"},
      {"auto share off",
       true,
       startup,
       [](ShareSettingsState& s) { s.setAutoShare(false); },
       {},
       R"({"port":21118,"autoPort":false,"startup":null})"},
      {"new password, automatic port", false, std::nullopt,
       [](ShareSettingsState& s) {
         s.chooseAutoPort(true);
         s.setFixedEnabled(true);
         s.setAutoShare(true);
         s.chooseIp("10.0.0.2");
       },
       QString::fromUtf16(u"密码密码密码密码密码密码"),
       R"({"port":21118,"autoPort":true,"startup":{"ip":"10.0.0.2","control":false,)"
       R"("relay":false},"password":"密码密码密码密码密码密码"})"},
  };
  for (const auto& c : cases) {
    ShareSettingsInputs in = fixedPort();
    in.fixed = c.fixed;
    in.startup = c.startup;
    Dialog d(in);
    c.edit(*d.state);
    d.state->save(c.password, c.password);
    ASSERT_EQ(d.saver.requests.size(), 1u) << c.name;
    EXPECT_EQ(d.saver.requests[0], c.request) << c.name;
  }
}

TEST(ShareSettingsSave, WhileSharingThePortStaysAndItsControlsAreDisabled) {
  ShareSettingsInputs in = fixedPort(40000);
  in.autoPort = true;
  in.sharing = true;
  Dialog d(in);
  EXPECT_FALSE(d.state->portModeEnabled());
  EXPECT_FALSE(d.state->portFieldEnabled());
  EXPECT_EQ(d.state->portLabel(), QStringLiteral("直连端口"));
  d.state->chooseAutoPort(false);
  d.state->setPortText("50000");
  d.state->save({}, {});
  ASSERT_EQ(d.saver.requests.size(), 1u);
  EXPECT_EQ(d.saver.requests[0], R"({"port":40000,"autoPort":true,"password":null})");
}

TEST(ShareSettingsSave, OnlyAMatchingSuccessfulReplyCloses) {
  const struct {
    const char* name;
    std::optional<Json> reply;  // none: the save failed
    bool closes;
  } cases[] = {
      {"match", Json{{"ok", true}, {"port", 21118}, {"autoPort", false}, {"fixed", true}}, true},
      {"match without ok", Json{{"port", 21118}, {"fixed", true}}, true},
      {"other port", Json{{"ok", true}, {"port", 21119}, {"fixed", true}}, false},
      {"other fixed", Json{{"ok", true}, {"port", 21118}, {"fixed", false}}, false},
      {"fixed not boolean", Json{{"ok", true}, {"port", 21118}, {"fixed", 1}}, false},
      {"port as text", Json{{"ok", true}, {"port", "21118"}, {"fixed", true}}, false},
      {"refused", Json{{"ok", false}, {"error", "share_settings"}}, false},
      {"refused with the fields",
       Json{{"ok", false}, {"error", "share_settings"}, {"port", 21118}, {"fixed", true}}, false},
      {"not an object", Json::array(), false},
      {"failure", std::nullopt, false},
  };
  for (const auto& c : cases) {
    ShareSettingsInputs in = fixedPort();
    in.fixed = true;
    Dialog d(in);
    d.state->save({}, {});
    ASSERT_TRUE(d.state->saving()) << c.name;
    EXPECT_EQ(d.state->saveText(), QStringLiteral("保存中…"));
    EXPECT_FALSE(d.state->canClose());
    EXPECT_FALSE(d.state->portModeEnabled());
    d.state->save({}, {});  // a second press while saving does nothing
    EXPECT_EQ(d.saver.requests.size(), 1u);
    d.saver.done(c.reply ? SaveResult(*c.reply)
                         : SaveResult(HostFailure::host(sharing::HostCode::transfer)));
    EXPECT_FALSE(d.state->saving()) << c.name;
    if (c.closes) {
      ASSERT_EQ(d.saved.size(), 1u) << c.name;
      EXPECT_EQ(d.saved[0], *c.reply);
      EXPECT_FALSE(d.state->message());
    } else {
      EXPECT_TRUE(d.saved.empty()) << c.name;
      EXPECT_EQ(d.state->message(), kSaveFailed) << c.name;
    }
  }
}

TEST(ShareSettingsSave, ACompletionAfterTheDialogIsGoneIsIgnored) {
  ShareSettingsInputs in = fixedPort();
  in.fixed = true;
  Dialog d(in);
  d.state->save({}, {});
  auto done = std::move(d.saver.done);
  d.state.reset();
  done(Json{{"port", 21118}, {"fixed", true}});
  EXPECT_TRUE(d.saved.empty());
}

TEST(ShareSettingsEdits, SwitchesClearWhatDependsOnThem) {
  ShareSettingsInputs in = fixedPort();
  in.fixed = true;
  in.startup = StartupShare{"10.0.0.2", true, true, true, true};
  Dialog d(in);
  EXPECT_TRUE(d.state->autoShare());
  EXPECT_EQ(d.state->ipIndex(), 1);
  d.state->setFixedEnabled(false);
  EXPECT_EQ(d.cleared, 1);
  EXPECT_FALSE(d.state->autoShare());
  EXPECT_FALSE(d.state->control());
  EXPECT_FALSE(d.state->relay());
  EXPECT_EQ(d.state->fixedHelp(), QStringLiteral("保存后将删除固定密码并关闭启动时自动共享。"));
  d.state->setAutoShare(true);  // hidden while the switch is off
  EXPECT_FALSE(d.state->autoShare());
  d.state->setFixedEnabled(true);
  EXPECT_EQ(d.cleared, 2);
  d.state->setAutoShare(true);
  EXPECT_EQ(d.state->ipIndex(), 1);  // the choice made at start is kept
}

TEST(ShareSettingsEdits, PortModeAndItsTexts) {
  ShareSettingsInputs in = fixedPort(30000);
  Dialog d(in);
  EXPECT_EQ(d.state->portLabel(), QStringLiteral("直连端口"));
  EXPECT_TRUE(d.state->restoreDefaultShown());
  d.state->setPortText("4a0b00099");  // digits only, at most five
  EXPECT_EQ(d.state->portText(), QStringLiteral("40000"));
  d.state->restoreDefaultPort();
  EXPECT_EQ(d.state->portText(), QStringLiteral("21118"));
  d.state->setPortText("1");
  d.state->save({}, {});
  ASSERT_TRUE(d.state->message());
  d.state->chooseAutoPort(true);
  EXPECT_FALSE(d.state->message());
  EXPECT_EQ(d.state->portText(), QStringLiteral("30000"));
  EXPECT_EQ(d.state->portLabel(), QStringLiteral("首选端口"));
  EXPECT_FALSE(d.state->portFieldEnabled());
  EXPECT_FALSE(d.state->restoreDefaultShown());
}

}  // namespace
}  // namespace sharing
