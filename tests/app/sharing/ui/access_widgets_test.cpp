// "ID 与密码" and the home page's access panel offscreen on a virtual clock: their controls
// by visible text, the copy buttons, the expiry, the close at the share's end and the hide.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QString>

#include "app/net/manual_clock.h"
#include "app/sharing/access_fixtures.h"
#include "app/sharing/ui/access_dialog.h"
#include "app/sharing/ui/access_panel.h"
#include "app/sharing/ui/settings_find.h"

namespace sharing {
namespace {

using Json = nlohmann::json;

using fixtures::byText;
using fixtures::kIssued;

bool showsText(QWidget& root, const QString& text) { return byText<QLabel>(root, text); }

TEST(AccessDialogWidget, GeneratesShowsExpiresAndClosesWithTheShare) {
  timing::ManualClock clock;
  int status = 0;
  AccessDialogInputs in;
  in.deviceId = "123456789";
  in.generate = [](std::uint32_t) -> result::Result<Json, HostFailure> { return kIssued; };
  in.relayStatus = [&status] { return status; };
  AccessDialog dialog(std::move(in), clock);
  dialog.show();
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("ID 与密码"));
  EXPECT_FALSE(showsText(dialog, QStringLiteral("局域网地址")));
  byText<QAbstractButton>(dialog, QStringLiteral("生成密码"))->click();
  EXPECT_TRUE(showsText(dialog, QStringLiteral("••••  ••••  ••••")));
  byText<QAbstractButton>(dialog, QStringLiteral("显示密码"))->click();
  EXPECT_TRUE(showsText(dialog, QStringLiteral("abcd 1234 efgh")));
  ASSERT_NE(byText<QAbstractButton>(dialog, QStringLiteral("复制安全码")), nullptr);
  byText<QAbstractButton>(dialog, QStringLiteral("复制安全码"))->click();
  EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("1A2B3C4D5E6F7A8B"));
  EXPECT_EQ(byText<QAbstractButton>(dialog, QStringLiteral("复制一次性密码 · 10 分钟内有效")),
            nullptr);

  clock.advance(600'000);
  EXPECT_TRUE(showsText(dialog, QStringLiteral("密码已过期，请重新生成。")));
  EXPECT_FALSE(showsText(dialog, QStringLiteral("安全码")));
  EXPECT_NE(byText<QAbstractButton>(dialog, QStringLiteral("生成密码")), nullptr);

  status = -1;
  clock.advance(1000);
  EXPECT_FALSE(dialog.isVisible());
}

TEST(HostAccessPanelWidget, ShowsThePasswordFor15Seconds) {
  timing::ManualClock clock;
  std::vector<QString> notices;
  HostAccessActions actions;
  actions.notice = [&notices](const QString& text, int) { notices.push_back(text); };
  HostAccessPanel panel(actions, clock);
  panel.setInputs(HostAccessInputs{"192.168.1.5:21118", false, true, kIssued, 0});
  panel.show();
  EXPECT_TRUE(showsText(panel, QStringLiteral("•••• •••• ••••")));
  byText<QAbstractButton>(panel, QStringLiteral("显示临时密码"))->click();
  EXPECT_TRUE(showsText(panel, QStringLiteral("abcd 1234 efgh")));
  clock.advance(15'000);
  EXPECT_TRUE(showsText(panel, QStringLiteral("•••• •••• ••••")));
  byText<QAbstractButton>(panel, QStringLiteral("复制地址"))->click();
  EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("192.168.1.5:21118"));
  EXPECT_EQ(notices, std::vector<QString>{QStringLiteral("已复制")});
  EXPECT_NE(byText<QAbstractButton>(panel, QStringLiteral("密码与端口")), nullptr);
  EXPECT_NE(byText<QAbstractButton>(panel, QStringLiteral("允许 ID 中继")), nullptr);
}

}  // namespace
}  // namespace sharing
