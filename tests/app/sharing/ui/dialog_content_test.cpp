// Every dialog of the sharing screens opened with the content it has in use, without an
// icon theme, offscreen: all of it lies inside the screen and inside every widget that
// holds it (no scroll bar, nothing clipped), no text is cut, every icon-only button has an
// icon; and a dialog grows when a block of it appears.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QIcon>
#include <QLabel>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>
#include <string>

#include "app/net/manual_clock.h"
#include "app/sharing/access_fixtures.h"
#include "app/sharing/fake_host.h"
#include "app/sharing/share_choices.h"
#include "app/sharing/share_flow.h"
#include "app/sharing/share_state.h"
#include "app/sharing/ui/access_dialog.h"
#include "app/sharing/ui/access_panel.h"
#include "app/sharing/ui/manage_dialog.h"
#include "app/sharing/ui/message_dialog.h"
#include "app/sharing/ui/settings_dialog.h"
#include "app/sharing/ui/settings_find.h"
#include "app/sharing/ui/share_dialog.h"

namespace sharing {
namespace {

using fixtures::byText;

std::string describe(const QWidget* w) {
  std::string text = w->metaObject()->className();
  if (const auto* label = qobject_cast<const QLabel*>(w))
    text += " \"" + label->text().toStdString() + "\"";
  if (const auto* b = qobject_cast<const QAbstractButton*>(w))
    text += " \"" + b->text().toStdString() + "\"";
  return text;
}

// The fitted size is reached once the posted layout requests are done.
void settle(QWidget& window) {
  for (int i = 0; i < 5; ++i) {
    QCoreApplication::processEvents();
    QTest::qWait(10);
  }
  ASSERT_TRUE(window.isVisible());
}

// Everything under `window` that is shown, shown whole.
void expectAllShown(QWidget& window) {
  settle(window);
  const QRect screen = window.screen()->availableGeometry();
  EXPECT_TRUE(screen.contains(window.frameGeometry()))
      << window.frameGeometry().width() << "x" << window.frameGeometry().height();
  for (QWidget* w : window.findChildren<QWidget*>()) {
    if (!w->isVisibleTo(&window)) continue;
    EXPECT_EQ(qobject_cast<QScrollBar*>(w), nullptr) << "a scroll bar hides part of the dialog";
    // Inside each widget that holds it.
    for (QWidget* holder = w->parentWidget(); holder != nullptr; holder = holder->parentWidget()) {
      const QRect placed(w->mapTo(holder, QPoint(0, 0)), w->size());
      EXPECT_TRUE(holder->rect().contains(placed))
          << describe(w) << " is cut by " << describe(holder);
      if (holder == &window) break;
    }
    if (const auto* label = qobject_cast<QLabel*>(w)) {
      if (label->wordWrap()) {
        EXPECT_GE(label->height(), label->heightForWidth(label->width())) << describe(w);
      } else {
        // In the type it is drawn with (a value may be scaled down to fit).
        EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()),
                  label->contentsRect().width())
            << describe(w);
        EXPECT_GE(label->height(), label->fontMetrics().height()) << describe(w);
      }
    }
    if (const auto* b = qobject_cast<QAbstractButton*>(w)) {
      EXPECT_GE(b->width(), b->sizeHint().width()) << describe(w);
      if (const auto* tool = qobject_cast<const QToolButton*>(b);
          tool != nullptr && tool->toolButtonStyle() == Qt::ToolButtonIconOnly) {
        EXPECT_FALSE(tool->icon().isNull()) << describe(w) << " shows nothing";
      }
    }
  }
}

class DialogContent : public testing::Test {
 protected:
  DialogContent() {
    QIcon::setThemeSearchPaths({});
    QIcon::setFallbackSearchPaths({});
    QIcon::setThemeName(QStringLiteral("none"));
    QIcon::setFallbackThemeName(QStringLiteral("none"));
    parent.resize(900, 700);
    parent.show();
  }
  ~DialogContent() override { QIcon::setThemeName(theme); }

  const QString theme = QIcon::themeName();
  QWidget parent;
  sharingtest::FakeHost host;
  timing::ManualClock clock;
};

ShareChoices desktopChoices() {
  ShareChoices c;
  c.options.monitors = {{41, true, 1920, 1080, 0, 0}};
  c.options.windows = {{7, QStringLiteral("项目计划 - 文本编辑器")}};
  c.options.addresses = {QStringLiteral("192.168.1.5")};
  c.address = QStringLiteral("192.168.1.5");
  c.scope = Scope::desktop;
  c.control = true;
  c.audio = true;
  c.clipboard = true;
  return c;
}

TEST_F(DialogContent, ManageDialogOfALanDesktopShare) {
  ShareState state(host, clock);
  const std::string uri =
      "orvix+tls://192.168.1.5:21118#" + std::string(64, 'a') + ".0123456789abcdef";
  state.shareUri = uri;
  state.shareScope = Scope::desktop;
  state.shareLabel = QStringLiteral("主显示器 · 1920×1080 · (0, 0)");
  state.shareControl = state.shareAudio = state.shareClipboard = true;
  ManageSession session(state, uri, {}, {});
  ui::ManageDialog dialog(session, &parent);
  dialog.show();
  expectAllShown(dialog);
  ASSERT_NE(byText<QAbstractButton>(dialog, QStringLiteral("停止共享")), nullptr);
  // The whole pin, in upper case, in groups that can wrap.
  QString shown;
  for (auto* label : dialog.findChildren<QLabel*>()) {
    if (label->text().startsWith(QStringLiteral("AAAA"))) shown = label->text();
  }
  EXPECT_EQ(QString(shown).remove(QLatin1Char(' ')), QString(64, QLatin1Char('A')));
}

TEST_F(DialogContent, AccessDialogWithThePasswordAndTheRelay) {
  AccessDialogInputs in;
  in.deviceId = QStringLiteral("123456789");
  in.access = fixtures::kIssued;
  in.generate = [](std::uint32_t) -> result::Result<nlohmann::json, HostFailure> {
    return fixtures::kIssued;
  };
  in.relayStatus = [] { return 2; };
  AccessDialog dialog(std::move(in), clock, &parent);
  dialog.show();
  expectAllShown(dialog);
  ASSERT_NE(byText<QLabel>(dialog, QStringLiteral("本机 ID")), nullptr);
  ASSERT_NE(byText<QLabel>(dialog, QStringLiteral("安全码")), nullptr);
}

TEST_F(DialogContent, ShareDialogOfADesktopWithEveryPermission) {
  ShareChoices choices = desktopChoices();
  const nlohmann::json preferences = {{"port", 21118}, {"autoPort", false}, {"fixed", true}};
  ShareDialogModel model(choices, ShareSettingsRecord::read(preferences));
  ui::ShareDialog dialog(model, {}, &parent);
  dialog.show();
  expectAllShown(dialog);
  ASSERT_NE(byText<QAbstractButton>(dialog, QStringLiteral("允许读写文本剪贴板")), nullptr);
}

TEST_F(DialogContent, ConfirmationsShowTheirWholeText) {
  ShareChoices ai = desktopChoices();
  ai.scope = Scope::window;
  ai.window = 7;
  ai.ai = true;
  ShareChoices desktop = desktopChoices();
  const struct {
    QString title;
    QString text;
    QString confirm;
  } cases[] = {
      {aiConfirmTitle(true), aiConfirmText(ai), aiConfirmButton(true)},
      {QStringLiteral("允许控制整个桌面？"), desktopConfirmText(desktop),
       QStringLiteral("允许控制并共享")},
      {portDialogTitle(21118),
       QStringLiteral("TCP 21118 已被占用。请在「密码与端口」更换端口或开启自动选端口。"),
       QStringLiteral("改为自动并重试")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title.toStdString());
    ui::MessageDialog dialog(c.title, c.text, QStringLiteral("取消"), c.confirm, &parent);
    dialog.show();
    expectAllShown(dialog);
  }
  EXPECT_TRUE(aiConfirmText(ai).contains(QStringLiteral("15 分钟后失效")));
}

TEST_F(DialogContent, SettingsDialogGrowsWhenTheAutomaticShareAppears) {
  ShareSettingsInputs in;
  in.ips = {"192.168.1.5", "10.0.0.2"};
  ShareSettingsDialog dialog(
      in, [](nlohmann::ordered_json, std::function<void(SaveResult)>) {}, &parent);
  dialog.show();
  expectAllShown(dialog);
  const int closed = dialog.height();

  byText<QAbstractButton>(dialog, QStringLiteral("固定密码"))->click();
  byText<QAbstractButton>(dialog, QStringLiteral("启动 Velmora 时自动共享主显示器"))->click();
  ASSERT_NE(byText<QAbstractButton>(dialog, QStringLiteral("自动开启 ID 中继")), nullptr);
  expectAllShown(dialog);
  EXPECT_GT(dialog.height(), closed);
}

// The panel in the narrowest column the home page gives it.
TEST_F(DialogContent, AccessPanelButtonsShowAnIconOrTheirWholeLabel) {
  QWidget column;
  column.setFixedWidth(244);
  auto* layout = new QVBoxLayout(&column);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* panel = new HostAccessPanel({}, clock);
  layout->addWidget(panel);
  nlohmann::json access = fixtures::kIssued;
  access["viewers"] = 1;
  panel->setInputs({QStringLiteral("192.168.1.5:21118"), true, true, access, 2});
  column.show();
  expectAllShown(column);
  for (const QString& button :
       {QStringLiteral("复制地址"), QStringLiteral("显示临时密码"), QStringLiteral("复制临时密码"),
        QStringLiteral("重新生成临时密码")}) {
    auto* b = byText<QToolButton>(*panel, button);
    ASSERT_NE(b, nullptr) << button.toStdString();
    EXPECT_EQ(b->toolTip(), button);
  }
}

}  // namespace
}  // namespace sharing
