// The dialog "密码与端口" offscreen: its controls by their visible texts, the password
// fields' protection and wipe, and closing only with an accepted save.
#include <gtest/gtest.h>

#include <functional>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QString>
#include <QTest>

#include "app/sharing/ui/settings_dialog.h"
#include "app/sharing/ui/settings_find.h"

namespace sharing {
namespace {

using Json = nlohmann::json;

using fixtures::byText;

QList<QLineEdit*> passwordFields(QWidget& root) {
  QList<QLineEdit*> fields;
  for (QLineEdit* f : root.findChildren<QLineEdit*>()) {
    if (f->echoMode() == QLineEdit::Password) fields << f;
  }
  return fields;
}

struct Fixture {
  std::vector<std::string> requests;
  std::function<void(SaveResult)> done;
  ShareSettingsDialog dialog;

  explicit Fixture(ShareSettingsInputs in)
      : dialog(std::move(in),
               [this](nlohmann::ordered_json request, std::function<void(SaveResult)> d) {
                 requests.push_back(request.dump());
                 wipePassword(request);
                 done = std::move(d);
               }) {}
};

ShareSettingsInputs noPassword() {
  ShareSettingsInputs in;
  in.port = 21118;
  in.autoPort = true;
  in.ips = {"192.168.1.5"};
  return in;
}

TEST(ShareSettingsDialog, PasswordFieldsAreProtectedAndWipedOnClose) {
  Fixture f(noPassword());
  f.dialog.show();
  byText<QCheckBox>(f.dialog, QStringLiteral("固定密码"))->click();
  const auto fields = passwordFields(f.dialog);
  ASSERT_EQ(fields.size(), 2);
  for (QLineEdit* field : fields) {
    EXPECT_TRUE(field->isVisible());
    EXPECT_EQ(field->completer(), nullptr);
    EXPECT_EQ(field->inputMethodHints(),
              Qt::ImhSensitiveData | Qt::ImhNoPredictiveText | Qt::ImhHiddenText);
    QTest::keyClicks(field, QStringLiteral("correct horse battery"));
  }
  const QString held = fields[0]->text();  // shares the field's buffer
  byText<QPushButton>(f.dialog, QStringLiteral("取消"))->click();
  EXPECT_FALSE(f.dialog.isVisible());
  EXPECT_EQ(held, QString(held.size(), QChar(u'\0')));
  for (QLineEdit* field : fields) EXPECT_TRUE(field->text().isEmpty());
  EXPECT_FALSE(f.dialog.savedRecord());
}

TEST(ShareSettingsDialog, SavesThroughTheFieldsAndClosesOnlyOnAnAcceptedReply) {
  Fixture f(noPassword());
  f.dialog.show();
  byText<QCheckBox>(f.dialog, QStringLiteral("固定密码"))->click();
  const auto fields = passwordFields(f.dialog);
  fields[0]->setText(QStringLiteral("aaaaaaaaaaaa"));
  fields[1]->setText(QStringLiteral("aaaaaaaaaaab"));
  QPushButton* save = byText<QPushButton>(f.dialog, QStringLiteral("保存"));
  save->click();
  EXPECT_TRUE(f.requests.empty());
  EXPECT_NE(byText<QLabel>(f.dialog, QStringLiteral("两次输入的密码不一致。")), nullptr);

  fields[1]->setText(QStringLiteral("aaaaaaaaaaaa"));
  save->click();
  ASSERT_EQ(f.requests.size(), 1u);
  EXPECT_EQ(f.requests[0], R"({"port":21118,"autoPort":true,"password":"aaaaaaaaaaaa"})");
  EXPECT_EQ(save->text(), QStringLiteral("保存中…"));
  EXPECT_FALSE(save->isEnabled());
  f.dialog.reject();  // no closing while saving
  EXPECT_TRUE(f.dialog.isVisible());

  f.done(Json{{"ok", false}, {"error", "share_settings"}});
  EXPECT_TRUE(f.dialog.isVisible());
  EXPECT_NE(byText<QLabel>(f.dialog, QStringLiteral("保存失败，请检查设置和目录写入权限。")),
            nullptr);

  save->click();
  ASSERT_EQ(f.requests.size(), 2u);
  const Json reply = {{"ok", true}, {"port", 21118}, {"autoPort", true}, {"fixed", true}};
  f.done(reply);
  EXPECT_FALSE(f.dialog.isVisible());
  EXPECT_EQ(f.dialog.result(), QDialog::Accepted);
  EXPECT_EQ(f.dialog.savedRecord(), reply);
  EXPECT_TRUE(fields[0]->text().isEmpty());
}

TEST(ShareSettingsDialog, PortControlsFollowTheMode) {
  ShareSettingsInputs in = noPassword();
  in.autoPort = false;
  in.port = 30000;
  Fixture f(in);
  f.dialog.show();
  QPushButton* restore = byText<QPushButton>(f.dialog, QStringLiteral("恢复默认"));
  ASSERT_NE(restore, nullptr);
  EXPECT_TRUE(restore->isVisible());
  restore->click();
  EXPECT_EQ(f.dialog.state().portText(), QStringLiteral("21118"));
  byText<QRadioButton>(f.dialog, QStringLiteral("自动选端口"))->click();
  EXPECT_EQ(f.dialog.state().portText(), QStringLiteral("30000"));
  EXPECT_FALSE(restore->isVisible());
  EXPECT_NE(byText<QLabel>(f.dialog, QStringLiteral("首选端口")), nullptr);
}

TEST(ShareSettingsDialog, OpenedForTheEditStepReportsItsRecordOnce) {
  QWidget parent;
  std::function<void(SaveResult)> done;
  std::vector<std::optional<Json>> closed;
  ShareSettingsInputs in = noPassword();
  in.fixed = true;
  openShareSettings(
      &parent, in,
      [&done](nlohmann::ordered_json, std::function<void(SaveResult)> d) { done = std::move(d); },
      [&closed](std::optional<Json> record) { closed.push_back(std::move(record)); });
  auto* dialog = parent.findChild<ShareSettingsDialog*>();
  ASSERT_NE(dialog, nullptr);
  byText<QPushButton>(*dialog, QStringLiteral("保存"))->click();
  ASSERT_TRUE(done);
  const Json reply = {{"ok", true}, {"port", 21118}, {"fixed", true}};
  done(reply);
  ASSERT_EQ(closed.size(), 1u);
  EXPECT_EQ(closed[0], reply);
}

}  // namespace
}  // namespace sharing
