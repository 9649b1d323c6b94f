// The root screen's edit step: which record opens the dialog, with which inputs, and what a
// save does to `preferences` (a failed one leaves them as they were).
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QString>
#include <nlohmann/json.hpp>

#include "app/sharing/settings_edit.h"

namespace sharing {
namespace {

using Json = nlohmann::json;

// A root screen with its preferences and access state, and a dialog that runs the real
// dialog state on a saver whose replies the test gives.
struct Screen {
  Json hostRecord;                  // what the host's "read" answers
  ShareSettingsRecord preferences;  // the screen's copy
  std::optional<Json> access;
  bool mounted = true;
  std::vector<QString> notices;
  std::optional<ShareSettingsInputs> opened;
  std::unique_ptr<ShareSettingsState> dialog;
  std::function<void(std::optional<Json>)> closed;
  std::function<void(SaveResult)> reply;

  EditSettingsHooks hooks() {
    EditSettingsHooks h;
    h.readPreferences = [this] { return hostRecord; };
    h.sharing = [] { return false; };
    h.privateAddress = [](const std::string& ip) { return ip.rfind("192.168.", 0) == 0; };
    h.openDialog = [this](ShareSettingsInputs in, std::function<void(std::optional<Json>)> c) {
      opened = in;
      closed = std::move(c);
      ShareSettingsState::Events events;
      events.saved = [this](const Json& record) { closed(record); };
      dialog = std::make_unique<ShareSettingsState>(
          std::move(in),
          [this](nlohmann::ordered_json request, std::function<void(SaveResult)> done) {
            wipePassword(request);
            reply = std::move(done);
          },
          events);
    };
    h.mounted = [this] { return mounted; };
    h.commit = [this](const Json& record) { applySavedSettings(record, preferences, access); };
    h.notice = [this](const QString& text) { notices.push_back(text); };
    return h;
  }
};

const Json kRecord = {{"ok", true},         {"port", 21118},
                      {"autoPort", "true"}, {"fixed", true},
                      {"startup", nullptr}, {"ips", {"192.168.1.5", "8.8.8.8", "192.168.1.6"}}};

TEST(EditSettings, AnUnreadableRecordOpensNoDialog) {
  for (const Json& prefs : {Json{{"error", "settings"}}, Json{{"autoPort", true}},
                            Json{{"port", "21118"}}, Json{{"error", "x"}, {"port", 21118}}}) {
    Screen s;
    s.hostRecord = prefs;
    editSettings(s.hooks());
    EXPECT_FALSE(s.opened) << prefs.dump();
    EXPECT_EQ(s.notices, std::vector<QString>{QStringLiteral("无法读取共享设置。")});
  }
}

TEST(EditSettings, InputsComeFromTheRecord) {
  Screen s;
  s.hostRecord = kRecord;
  s.preferences = ShareSettingsRecord::read(kRecord);
  editSettings(s.hooks());
  ASSERT_TRUE(s.opened);
  EXPECT_EQ(s.opened->port, 21118);
  EXPECT_FALSE(s.opened->autoPort);  // "true" is not true
  EXPECT_TRUE(s.opened->fixed);
  EXPECT_FALSE(s.opened->startup);
  EXPECT_EQ(s.opened->ips, (std::vector<std::string>{"192.168.1.5", "192.168.1.6"}));
}

TEST(EditSettings, AFailedSaveLeavesPreferencesAsTheyWere) {
  Screen s;
  s.hostRecord = kRecord;
  s.preferences = ShareSettingsRecord::read(kRecord);
  s.access = Json{{"fixed", true}, {"address", "192.168.1.5:21118"}};
  editSettings(s.hooks());
  ASSERT_TRUE(s.dialog);
  s.dialog->setFixedEnabled(false);

  const std::vector<SaveResult> failures = {
      SaveResult(HostFailure::host(sharing::HostCode::transfer)),
      SaveResult(Json{{"ok", false}, {"error", "share_settings"}}),
      SaveResult(
          Json{{"ok", false}, {"error", "share_settings"}, {"port", 21118}, {"fixed", false}}),
      SaveResult(Json{{"ok", true}, {"port", 21118}, {"fixed", true}}),  // not what was asked
  };
  for (const SaveResult& failure : failures) {
    s.dialog->save({}, {});
    ASSERT_TRUE(s.reply);
    std::exchange(s.reply, nullptr)(failure);
    EXPECT_EQ(s.preferences, ShareSettingsRecord::read(kRecord));
    EXPECT_EQ((*s.access)["fixed"], true);
    EXPECT_EQ(s.notices.size(), 0u);
    EXPECT_EQ(s.dialog->message(), QStringLiteral("保存失败，请检查设置和目录写入权限。"));
  }

  const Json saved = {{"ok", true},     {"port", 21118},      {"autoPort", false},
                      {"fixed", false}, {"startup", nullptr}, {"ips", Json::array()}};
  s.dialog->save({}, {});
  std::exchange(s.reply, nullptr)(saved);
  EXPECT_EQ(s.preferences, ShareSettingsRecord::read(saved));
  EXPECT_EQ((*s.access)["fixed"], false);
  EXPECT_EQ((*s.access)["address"], "192.168.1.5:21118");
  EXPECT_EQ(s.notices, std::vector<QString>{QStringLiteral("连接设置已保存")});
}

TEST(EditSettings, NothingAppliesAfterCancelOrOnceTheScreenIsGone) {
  Screen s;
  s.hostRecord = kRecord;
  s.preferences = ShareSettingsRecord::read(kRecord);
  editSettings(s.hooks());
  s.closed(std::nullopt);
  EXPECT_EQ(s.preferences, ShareSettingsRecord::read(kRecord));
  editSettings(s.hooks());
  s.mounted = false;
  s.closed(Json{{"port", 30000}, {"fixed", false}});
  EXPECT_EQ(s.preferences, ShareSettingsRecord::read(kRecord));
  EXPECT_TRUE(s.notices.empty());
}

// A caller awaiting the step goes on inside the dialog's close, after the commit; without
// a dialog, at once.
TEST(EditSettings, TheStepCompletesInsideTheDialogsClose) {
  Screen s;
  s.hostRecord = kRecord;
  bool after = false;
  const auto caller = [&s, &after]() -> QCoro::Task<> {
    co_await editSettings(s.hooks());
    after = true;
  };
  auto task = caller();
  ASSERT_TRUE(s.opened);
  EXPECT_FALSE(after);
  s.closed(Json{{"port", 30000}, {"fixed", false}});
  EXPECT_TRUE(after);
  EXPECT_EQ(s.preferences.port, 30000);

  after = false;
  s.hostRecord = Json{{"error", "settings"}};
  auto unread = caller();
  EXPECT_TRUE(after);
}

// A dialog its owner deleted never calls back: the step ends there, quietly, and its
// suspended task goes with the callback (the sanitizer build checks nothing is left).
TEST(EditSettings, ADialogGoneWithoutClosingEndsTheStepQuietly) {
  Screen s;
  s.hostRecord = kRecord;
  editSettings(s.hooks());
  ASSERT_TRUE(s.opened);
  s.dialog.reset();
  s.closed = nullptr;
  EXPECT_TRUE(s.notices.empty());
  EXPECT_EQ(s.preferences, ShareSettingsRecord());
}

TEST(EditSettings, ASavedRecordWithoutAccessStateLeavesItNone) {
  ShareSettingsRecord preferences = ShareSettingsRecord::read(kRecord);
  std::optional<Json> access;
  applySavedSettings(Json{{"port", 1024}, {"fixed", true}}, preferences, access);
  EXPECT_EQ(preferences, ShareSettingsRecord::read(Json{{"port", 1024}, {"fixed", true}}));
  EXPECT_FALSE(access);
}

}  // namespace
}  // namespace sharing
