// The application in the program's main window on the test's own Xvfb: the windows' titles
// as a window manager reads them (_NET_WM_NAME and WM_NAME), the main window's and each
// dialog's the home page opens, opened as a user opens them; and where a right click opens
// the window's own menu.
#include <functional>
#include <memory>
#include <string>

#include <QLineEdit>
#include <QMenu>
#include <QTcpServer>
#include <QTimer>

#include "app/home/ui/velmora_app.h"
#include "app/home/ui/x_window_titles.h"
#include "shell/main_window.h"

namespace {

using hometest::button;
using hometest::host;
using hometest::shown;
using hometest::Titles;
using hometest::titlesOf;
using hometest::VelmoraApp;

// The titles of `widget`'s window once the X server has both.
Titles shownTitles(QWidget& widget) {
  Titles titles;
  (void)QTest::qWaitFor(
      [&] {
        titles = titlesOf(static_cast<unsigned long>(widget.winId()));
        return !titles.netWmName.empty() && !titles.wmName.empty();
      },
      5000);
  return titles;
}

// Runs `open`, which may wait in the dialog's own event loop; once the dialog titled
// `title` is shown, `seen` gets it and the dialog is closed. False when it never showed.
bool withDialog(const QString& title, const std::function<void()>& open,
                const std::function<void(QDialog&)>& seen) {
  bool found = false;
  QTimer poll;
  poll.setInterval(20);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    QDialog* dialog = hometest::dialogTitled(title, 0);
    if (dialog == nullptr) return;
    poll.stop();
    found = true;
    seen(*dialog);
    dialog->reject();
  });
  poll.start();
  open();
  (void)QTest::qWaitFor([&] { return found && hometest::dialogTitled(title, 0) == nullptr; },
                        10000);
  return found;
}

// The root screen in the program's main window, as the desktop program holds it.
class AppWindow : public VelmoraApp {
 protected:
  void SetUp() override {
    auto window = std::make_unique<shell::MainWindow>(shell::MainWindow::Hooks{});
    window->setView(hometest::makeRoot());
    window->resize(1100, 760);
    window->show();
    root_ = std::move(window);
    QCoreApplication::processEvents();
  }
  // Types `text` into the connect field and presses Enter.
  void connectTo(const QString& text) {
    QLineEdit* field = shown<QLineEdit>(root(), QStringLiteral("设备 ID、IP 或邀请链接"));
    ASSERT_NE(field, nullptr);
    field->clear();
    QTest::keyClicks(field, text);
    QTest::keyClick(field, Qt::Key_Return);
  }
};

TEST_F(AppWindow, EachWindowHasExactlyItsOwnTitle) {
  {
    const Titles main = shownTitles(*root());
    EXPECT_EQ(main.netWmName, "Velmora");
    EXPECT_EQ(main.wmName, "Velmora");
  }
  // A LAN target that accepts the connection and never answers keeps the dialog probing.
  QTcpServer silent;
  ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
  const QString lan = QStringLiteral("127.0.0.1:%1").arg(silent.serverPort());

  struct Case {
    const char* title;
    std::function<void()> open;
  };
  const auto click = [this](const char* text) {
    return [this, text] {
      QAbstractButton* b = button(root(), QString::fromUtf8(text));
      ASSERT_NE(b, nullptr) << text;
      b->click();
    };
  };
  const Case cases[] = {
      {"通过设备 ID 连接", [this] { connectTo(QStringLiteral("123456789")); }},
      {"局域网直连", [this, lan] { connectTo(lan); }},
      {"关于 Velmora", click("关于 Velmora")},
      {"共享本机", click("共享本机")},
      {"密码与端口", click("密码与端口")},
      {"文件传输", click("传输文件")},
  };
  for (const Case& c : cases) {
    const bool opened = withDialog(QString::fromUtf8(c.title), c.open, [&](QDialog& dialog) {
      const Titles titles = shownTitles(dialog);
      EXPECT_EQ(titles.netWmName, c.title);
      EXPECT_EQ(titles.wmName, c.title);
      if (std::string(c.title) != "关于 Velmora") return;
      // The licence page opens from the About dialog.
      const bool page = withDialog(
          QStringLiteral("开源许可"),
          [&] {
            QAbstractButton* b = button(&dialog, QStringLiteral("开源许可"));
            ASSERT_NE(b, nullptr);
            b->click();
          },
          [](QDialog& licences) {
            const Titles t = shownTitles(licences);
            EXPECT_EQ(t.netWmName, "开源许可");
            EXPECT_EQ(t.wmName, "开源许可");
          });
      EXPECT_TRUE(page) << "the licence page";
    });
    EXPECT_TRUE(opened) << c.title;
  }
}

// The texts of the menu that a right click at the centre of `target` opens (it is closed
// again); empty when none opens.
QStringList menuOf(QWidget* target) {
  QStringList texts;
  QTimer poll;
  poll.setInterval(20);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (menu == nullptr) return;
    poll.stop();
    for (QAction* a : menu->actions()) {
      if (!a->isSeparator()) texts.append(a->text());
    }
    menu->close();
  });
  poll.start();
  // Through the window, as the X server's click arrives: Qt makes the context-menu event.
  QWidget* window = target->window();
  QTest::mouseClick(window->windowHandle(), Qt::RightButton, {},
                    target->mapTo(window, target->rect().center()));
  (void)QTest::qWaitFor([&] { return QApplication::activePopupWidget() == nullptr; }, 2000);
  QTest::qWait(100);  // a menu that was going to open has opened and been read by now
  return texts;
}

TEST_F(AppWindow, TheWindowsOwnMenuOpensOnlyWhereNoScreenTakesTheRightClick) {
  QWidget* window = root();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
  const QStringList exit = {QStringLiteral("退出 Velmora")};
  const auto labelled = [&](const char* text) -> QWidget* {
    for (auto* l : window->findChildren<QLabel*>()) {
      if (l->isVisible() && l->text() == QString::fromUtf8(text)) return l;
    }
    return nullptr;
  };
  for (const char* text : {"远程控制", "本机未共享", "最近连接"}) {
    QWidget* spot = labelled(text);
    ASSERT_NE(spot, nullptr) << text;
    EXPECT_EQ(menuOf(spot), exit) << text;
  }
  // The connect field has a menu of its own, and nothing of the window's.
  QLineEdit* field = shown<QLineEdit>(window, QStringLiteral("设备 ID、IP 或邀请链接"));
  ASSERT_NE(field, nullptr);
  const QStringList own = menuOf(field);
  EXPECT_FALSE(own.isEmpty());
  EXPECT_FALSE(own.contains(exit.front())) << own.join(',').toStdString();
}

}  // namespace
