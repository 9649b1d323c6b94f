// The login dialog against the synthetic sharing host on 127.0.0.1: the safety code of its
// certificate, a wrong password, a login that cannot be cancelled while it runs, and a
// probe that fails.
#include "app/home/ui/login_dialog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <string>

#include <QApplication>
#include <QCheckBox>
#include <QColor>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "app/home/ui/main_app.h"
#include "app/net/connection_messages.h"
#include "app/net/login_target.h"
#include "app/net/test_hosts.h"
#include "standin/share_host.h"

namespace {

using connection::ErrorCode;
using connection::ViewerError;
using home::LoginDialog;

QString q(const std::string& s) { return QString::fromStdString(s); }

QPushButton* button(LoginDialog& d, const QString& text) {
  for (auto* b : d.findChildren<QPushButton*>()) {
    if (b->text() == text) return b;
  }
  return nullptr;
}

QLabel* label(LoginDialog& d, const QString& text) {
  for (auto* l : d.findChildren<QLabel*>()) {
    if (l->text() == text && l->isVisible()) return l;
  }
  return nullptr;
}

bool waitIdle(LoginDialog& d) {
  return QTest::qWaitFor([&] { return !d.flow().busy(); }, 15000);
}

TEST(LoginDialog, SafetyCodeWrongPasswordAndALoginThatCannotBeCancelled) {
  auto host = standin::ShareHost::start({.password = "hunter2"});
  ASSERT_TRUE(host);
  LoginDialog dialog(q(host->lan_target()));
  dialog.show();
  EXPECT_EQ(dialog.windowTitle(), "局域网直连");
  EXPECT_TRUE(button(dialog, "正在连接…"));
  ASSERT_TRUE(waitIdle(dialog));

  const QString code = connection::safetyCode(q(host->pin()));
  EXPECT_TRUE(label(dialog, code)) << "the safety code is shown";
  QPushButton* login = button(dialog, "登录");
  ASSERT_TRUE(login);
  EXPECT_FALSE(login->isEnabled()) << "not before the code is confirmed";
  auto* password = dialog.findChild<QLineEdit*>();
  EXPECT_EQ(password->echoMode(), QLineEdit::Password);
  EXPECT_TRUE(password->inputMethodHints().testFlag(Qt::ImhSensitiveData));
  dialog.findChild<QCheckBox*>()->click();
  EXPECT_TRUE(login->isEnabled());

  // A wrong password: the message, an empty field, the dialog still open.
  QTest::keyClicks(password, "wrong");
  login->click();
  ASSERT_TRUE(waitIdle(dialog));
  EXPECT_TRUE(
      label(dialog, connection::connectionError(ViewerError::state(ErrorCode::bad_password))));
  EXPECT_TRUE(password->text().isEmpty());
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_TRUE(label(dialog, code)) << "the same certificate stays confirmed";

  // A slow login: neither Esc nor "取消" ends it.
  standin::ShareFault slow;
  slow.delay = std::chrono::milliseconds(600);
  host->push_login(slow);
  QTest::keyClicks(password, "hunter2");
  QTest::keyClick(password, Qt::Key_Return);
  ASSERT_TRUE(dialog.flow().busy());
  EXPECT_FALSE(button(dialog, "取消")->isEnabled());
  EXPECT_FALSE(password->isEnabled());
  QTest::keyClick(&dialog, Qt::Key_Escape);
  dialog.reject();
  EXPECT_TRUE(dialog.isVisible());
  ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog.isVisible(); }, 15000));
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(dialog.invitation(),
            q("orvix+tls://" + host->lan_target() + "#" + host->pin() + "." + host->token()));
  EXPECT_TRUE(password->text().isEmpty()) << "wiped on close";
}

// WCAG contrast of two colours.
double contrast(const QColor& a, const QColor& b) {
  const auto luminance = [](const QColor& c) {
    const auto channel = [](double v) {
      return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
  };
  const double la = luminance(a);
  const double lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The highest contrast of any pixel of the widget against the surface colour.
double bestContrast(QWidget& widget, const QColor& surface) {
  const QImage image = widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
  double best = 1.0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      best = std::max(best, contrast(image.pixelColor(x, y), surface));
    }
  }
  return best;
}

// The safety code the user compares with the sharing PC is legible in the program's dark
// palette: its strokes against the dialog's surface reach the contrast of normal text.
TEST(LoginDialog, TheSafetyCodeIsLegibleInTheDarkPalette) {
  const QPalette before = QApplication::palette();
  QApplication::setPalette(home::darkPalette());
  auto host = standin::ShareHost::start({.password = "hunter2"});
  ASSERT_TRUE(host);
  LoginDialog dialog(q(host->lan_target()));
  dialog.show();
  ASSERT_TRUE(waitIdle(dialog));
  QLabel* code = label(dialog, connection::safetyCode(q(host->pin())));
  ASSERT_TRUE(code);
  const double best = bestContrast(*code, dialog.palette().color(QPalette::Window));
  EXPECT_GE(best, 4.5);
  dialog.close();
  QApplication::setPalette(before);
}

// The error of a failed probe reads on the dark surface as normal text must (4.5:1).
TEST(LoginDialog, TheErrorIsLegibleInTheDarkPalette) {
  const QPalette before = QApplication::palette();
  QApplication::setPalette(home::darkPalette());
  QString target;
  {
    auto host = standin::ShareHost::start();
    ASSERT_TRUE(host);
    target = q(host->lan_target());
  }
  LoginDialog dialog(target);
  dialog.show();
  ASSERT_TRUE(waitIdle(dialog));
  QLabel* error = label(dialog, dialog.flow().facts().error);
  ASSERT_TRUE(error);
  const double best = bestContrast(*error, dialog.palette().color(QPalette::Window));
  EXPECT_GE(best, 4.5);
  dialog.close();
  QApplication::setPalette(before);
}

TEST(LoginDialog, AFailedProbeOffersARetryAndEscCloses) {
  // A port that nothing listens on (the host is gone).
  QString target;
  {
    auto host = standin::ShareHost::start();
    ASSERT_TRUE(host);
    target = q(host->lan_target());
  }
  LoginDialog dialog(target);
  dialog.show();
  ASSERT_TRUE(waitIdle(dialog));
  EXPECT_FALSE(dialog.flow().facts().error.isEmpty());
  QPushButton* retry = button(dialog, "重试");
  ASSERT_TRUE(retry);
  EXPECT_TRUE(retry->isEnabled());
  EXPECT_TRUE(button(dialog, "取消")->isEnabled());
  QTest::keyClick(&dialog, Qt::Key_Escape);
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(dialog.result(), QDialog::Rejected);
  EXPECT_FALSE(dialog.invitation());
}

// A flow that goes while its probe waits for a host that never answers the handshake
// ends the probe at once: nothing is left behind for a later event-loop turn (the
// sanitizer build's leak check at exit sees any coroutine left over).
TEST(LoginFlow, GoingWhileTheProbeWaitsLeavesNothing) {
  std::atomic<bool> heard{false};
  auto host = testhost::PlainHost::start([&](testhost::Conn& conn) {
    if (!conn.readUntil(std::string("\x16\x03", 2))) return;
    heard = true;
    while (conn.readUntil("\n")) {
    }
  });
  ASSERT_TRUE(host);
  auto flow = std::make_unique<home::LoginFlow>(q("127.0.0.1:" + std::to_string(host->port())));
  flow->probe();
  ASSERT_TRUE(QTest::qWaitFor([&] { return heard.load(); }, 15000));
  EXPECT_TRUE(flow->busy());
  flow.reset();
}

TEST(LoginFlow, DeviceIdTitleAndGroups) {
  home::LoginFlow flow("123456789");
  const auto f = flow.facts();
  EXPECT_EQ(f.title, "通过设备 ID 连接");
  EXPECT_EQ(f.target, "123 456 789");
  EXPECT_EQ(f.actionLabel, "重试");
  flow.login("x");  // no fingerprint: ignored
  EXPECT_FALSE(flow.busy());
}

}  // namespace
