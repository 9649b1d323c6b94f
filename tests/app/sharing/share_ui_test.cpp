// The share flow through its widgets, offscreen: every dialog found by its title and
// answered by its buttons' visible texts, as a screen reader or an end-to-end check would.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDeadlineTimer>
#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QPalette>
#include <QPixmap>
#include <QPushButton>

#include <array>
#include <cmath>

#include "app/net/manual_clock.h"
#include "app/sharing/ui/dialog_wait.h"
#include "app/sharing/ui/message_dialog.h"
#include "app/sharing/ui/share_button.h"
#include "app/sharing/ui/widget_dialogs.h"
#include "fake_host.h"

namespace {

using sharingtest::dialogTitled;
using sharingtest::FakeHost;

// Only visible buttons count, so a control that the dialog currently hides cannot be pressed by a
// test.
QAbstractButton* button(QWidget* root, const QString& text) {
  for (auto* b : root->findChildren<QAbstractButton*>()) {
    if (b->text() == text && b->isVisible()) return b;
  }
  return nullptr;
}

// Clicks the button `text` of the dialog `title`; false when either is not there.
bool answer(const QString& title, const QString& text) {
  QDialog* dialog = dialogTitled(title);
  if (dialog == nullptr) return false;
  QAbstractButton* b = button(dialog, text);
  if (b == nullptr) return false;
  // The click can close the dialog, so neither pointer is used afterwards. Processing events then
  // lets the flow move on before the caller looks for the next dialog.
  b->click();
  QCoreApplication::processEvents();
  return true;
}

// The constructor scripts a host on which a whole LAN share succeeds. A test changes one step by
// queueing a reply, which is used once ahead of the standing one.
class ShareUiTest : public testing::Test {
 protected:
  ShareUiTest() {
    // One window and one monitor are offered; the monitor's key 41 comes back as the first
    // argument of host_start_monitor when the desktop is shared.
    host.always("host_list", R"({"ok":true,"windows":[{"xid":7,"title":"编辑器","fits":true}]})");
    host.always(
        "host_monitors",
        R"({"ok":true,"monitors":[{"key":41,"primary":true,"size":[1920,1080],"origin":[0,0]}]})");
    host.always("host_addresses", R"({"ok":true,"addresses":["192.168.1.5"]})");
    host.always("vl_settings",
                R"({"ok":true,"port":21118,"autoPort":false,"fixed":false,"ips":[]})");
    host.always("host_start_monitor", R"({"ok":true,"uri":"orvix://127.0.0.1:4000#tok"})");
    // The LAN invitation carries the pin and the token after the '#', split by a dot: "abcd" and
    // "tok". The test of the manage dialog looks for both.
    host.always("host_direct", R"({"ok":true,"uri":"orvix+tls://192.168.1.5:21118#abcd.tok"})");
    host.always("host_access",
                R"({"ok":true,"fingerprint":"ff","remaining":600,"password":"123412341234"})");
    window.show();
  }

  // Declaration order matters: the state is built from the host and the clock, and the flow from
  // the state, the host and the dialogs. Destruction runs the other way, so the flow goes first.
  FakeHost host;
  timing::ManualClock clock;
  sharing::ShareState state{host, clock};
  QWidget window;
  sharing::ui::WidgetShareDialogs dialogs{&window};
  sharing::ShareFlow flow{state, host, dialogs};
};

TEST_F(ShareUiTest, DesktopControlShareThroughTheDialogsThenStopped) {
  sharing::ui::ShareButton shareButton(state, flow, &window);
  // The state does not know the button; this callback is what makes its text follow the share's
  // start and stop.
  state.events.changed = [&] { shareButton.refresh(); };
  EXPECT_EQ(shareButton.text(), QStringLiteral("共享本机"));
  shareButton.click();

  QDialog* share = dialogTitled(QStringLiteral("共享本机"));
  ASSERT_NE(share, nullptr);
  auto* control = qobject_cast<QCheckBox*>(button(share, QStringLiteral("允许远程控制整个桌面")));
  ASSERT_NE(control, nullptr);
  // Ticking the box also changes the start button's text from the read-only wording to the one
  // that allows control, which the next step looks for.
  control->click();
  QCoreApplication::processEvents();
  ASSERT_TRUE(answer(QStringLiteral("共享本机"), QStringLiteral("局域网共享并允许控制")));

  QDialog* confirm = dialogTitled(QStringLiteral("允许控制整个桌面？"));
  ASSERT_NE(confirm, nullptr);
  auto* message = qobject_cast<sharing::ui::MessageDialog*>(confirm);
  ASSERT_NE(message, nullptr);
  // Cancel is the default button, so pressing Enter by habit does not hand over control of the
  // desktop.
  EXPECT_TRUE(message->cancelButton()->isDefault());
  ASSERT_TRUE(answer(QStringLiteral("允许控制整个桌面？"), QStringLiteral("允许控制并共享")));

  QDialog* manage = dialogTitled(QStringLiteral("正在共享 · 整个桌面"));
  ASSERT_NE(manage, nullptr);
  EXPECT_NE(button(manage, QStringLiteral("ID 与密码")), nullptr);
  EXPECT_NE(button(manage, QStringLiteral("复制浏览器链接")), nullptr);
  // The pin is shown; neither the token nor the one-time password is, in any text.
  bool pinShown = false;
  // Pin "abcd" is expected in upper case as the whole text of one label. Searching for "1234"
  // finds the password 123412341234 even if it were shown in groups of four.
  for (auto* label : manage->findChildren<QLabel*>()) {
    EXPECT_FALSE(label->text().contains(QStringLiteral("tok"))) << label->text().toStdString();
    EXPECT_FALSE(label->text().contains(QStringLiteral("1234"))) << label->text().toStdString();
    pinShown = pinShown || label->text() == QStringLiteral("ABCD");
  }
  EXPECT_TRUE(pinShown);
  // 41 is the key of the chosen monitor, and 1 says that control was allowed.
  EXPECT_EQ(host.callsOf("host_start_monitor"),
            std::vector<std::string>{"host_start_monitor(41,1)"});
  EXPECT_EQ(shareButton.text(), QStringLiteral("桌面共享 · 允许控制"));
  ASSERT_TRUE(answer(QStringLiteral("正在共享 · 整个桌面"), QStringLiteral("停止共享")));
  EXPECT_EQ(host.callsOf("host_stop").size(), 1u);
  EXPECT_FALSE(state.shareUri);
  EXPECT_EQ(shareButton.text(), QStringLiteral("共享本机"));
}

TEST_F(ShareUiTest, PortDialogCancelStopsAndTheWatchClosesTheManageDialog) {
  // Used once, for the first share only: it leads to the port dialog, whose title takes 21118 from
  // the settings reply. Cancelling there must also stop the host, hence the single host_stop call.
  host.queue("host_direct", R"({"ok":false,"error":"port_in_use"})");
  flow.share();
  ASSERT_TRUE(answer(QStringLiteral("共享本机"), QStringLiteral("局域网只读共享")));
  ASSERT_TRUE(answer(QStringLiteral("端口 21118 无法使用"), QStringLiteral("取消")));
  EXPECT_EQ(host.callsOf("host_stop").size(), 1u);

  // The queued failure is used up, so this share gets the standing host_direct reply and reaches
  // the manage dialog.
  flow.share();
  ASSERT_TRUE(answer(QStringLiteral("共享本机"), QStringLiteral("局域网只读共享")));
  ASSERT_NE(dialogTitled(QStringLiteral("正在共享 · 整个桌面")), nullptr);
  // From here the host reports no active share; one 500 ms tick of the virtual clock is enough for
  // the watch to notice.
  host.setActive(0);
  clock.advance(500);
  QCoreApplication::processEvents();
  // Closing the dialog takes real event processing, which the virtual clock does not drive, so
  // this polls for up to 2 s of real time. The 0 passed to dialogTitled keeps each look from
  // waiting for a dialog that is meant to be gone.
  QDeadlineTimer deadline(2000);
  while (dialogTitled(QStringLiteral("正在共享 · 整个桌面"), 0) != nullptr &&
         !deadline.hasExpired()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  EXPECT_FALSE(flow.manageOpen());
  EXPECT_FALSE(state.shareUri);

  // A failed start opens "无法共享" with its one button.
  host.queue("host_start_monitor", R"({"ok":false,"error":"capture_failed"})");
  flow.share();
  ASSERT_TRUE(answer(QStringLiteral("共享本机"), QStringLiteral("局域网只读共享")));
  EXPECT_TRUE(answer(QStringLiteral("无法共享"), QStringLiteral("知道了")));
}

// The chosen scope stands out from the other in the dark palette: the style's own checked
// look of a push button hardly differs from its plain one there.
TEST_F(ShareUiTest, TheChosenScopeIsMarked) {
  // The palette belongs to the whole application, so it is kept here and put back at the end for
  // the tests that run after this one.
  const QPalette before = QApplication::palette();
  QPalette dark = before;
  dark.setColor(QPalette::Window, QColor(0x11, 0x1a, 0x24));
  dark.setColor(QPalette::Button, QColor(0x1c, 0x28, 0x36));
  dark.setColor(QPalette::ButtonText, QColor(0xe6, 0xed, 0xf3));
  dark.setColor(QPalette::Highlight, QColor(0x2f, 0x81, 0xf7));
  dark.setColor(QPalette::HighlightedText, QColor(0xff, 0xff, 0xff));
  // Set before the share starts, so the dialog is created with the dark colours.
  QApplication::setPalette(dark);
  flow.share();
  QDialog* share = dialogTitled(QStringLiteral("共享本机"));
  ASSERT_NE(share, nullptr);
  QAbstractButton* desktop = button(share, QStringLiteral("桌面"));
  QAbstractButton* oneWindow = button(share, QStringLiteral("窗口"));
  ASSERT_NE(desktop, nullptr);
  ASSERT_NE(oneWindow, nullptr);
  // The desktop scope is the one checked when the dialog opens, so the two segments can be
  // compared without a click.
  ASSERT_TRUE(desktop->isChecked());
  ASSERT_FALSE(oneWindow->isChecked());
  // The mean colour of each segment, text included.
  const auto mean = [](QWidget* w) {
    // RGB32 has no alpha channel, so the averages are taken over opaque colours.
    const QImage image = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
    double r = 0, g = 0, b = 0;
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) {
        const QColor c = image.pixelColor(x, y);
        r += c.red();
        g += c.green();
        b += c.blue();
      }
    }
    // The cast comes first so that the product is computed in floating point, not in int.
    const double n = static_cast<double>(image.width()) * image.height();
    return std::array<double, 3>{r / n, g / n, b / n};
  };
  const auto chosen = mean(desktop);
  const auto other = mean(oneWindow);
  // Sums the differences of the three channels. Plain fills of the Button and Highlight colours
  // set above would differ by 19 + 89 + 193 = 301, so a limit of 90 leaves room for text and
  // borders but not for a faint change of shade.
  const double apart = std::abs(chosen[0] - other[0]) + std::abs(chosen[1] - other[1]) +
                       std::abs(chosen[2] - other[2]);
  EXPECT_GT(apart, 90.0) << "chosen " << chosen[0] << "," << chosen[1] << "," << chosen[2]
                         << " other " << other[0] << "," << other[1] << "," << other[2];
  QApplication::setPalette(before);
  // Cancelling closes the dialog and lets the flow finish before the fixture is destroyed.
  ASSERT_TRUE(answer(QStringLiteral("共享本机"), QStringLiteral("取消")));
}

}  // namespace
