// The root screen widget and the application library's entry, offscreen.
#include "app/home/ui/desktop.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include "app/app_entry.h"
#include "app/home/local_data.h"
#include "app/home/program_calls.h"
#include "app/home/ui/fit_labels.h"
#include "app/home/ui/main_app.h"
#include "app/home/ui/orvix_about.h"
#include "app/net/endpoint.h"

namespace {

TEST(DesktopWidget, HomeThenViewerThenHome) {
  hometest::LocalData data;
  connection::setEndpoint({});
  std::unique_ptr<home::Desktop> root(home::desktopShell());
  home::Desktop& desktop = *root;
  desktop.resize(900, 600);
  desktop.show();
  ASSERT_TRUE(desktop.homePage());
  EXPECT_FALSE(desktop.viewerScreen());

  QTest::keyClicks(desktop.homePage()->connectEdit(), "203.0.113.7:21118");
  QTest::keyClick(desktop.homePage()->connectEdit(), Qt::Key_Return);
  EXPECT_EQ(desktop.noticeText(), home::DesktopState::invalidNotice());

  desktop.state().connectTo("orvix://127.0.0.1:1#" + QString(64, 'a'));
  ASSERT_TRUE(desktop.viewerScreen());
  ASSERT_TRUE(desktop.viewingBar());
  EXPECT_FALSE(desktop.homePage());
  // The viewer's top bar starts with the application logo at 36 unless it is compact.
  desktop.resize(1200, 600);
  QApplication::processEvents();
  QWidget* top = desktop.viewerScreen()->topBar();
  const auto* logo = top->findChild<home::OrvixLogo*>();
  ASSERT_NE(logo, nullptr);
  EXPECT_EQ(logo->size(), QSize(36, 36));
  EXPECT_TRUE(logo->isVisibleTo(top));
  desktop.resize(500, 600);
  QApplication::processEvents();
  EXPECT_FALSE(logo->isVisibleTo(top));
  desktop.state().disconnectView();
  EXPECT_TRUE(desktop.homePage());
  EXPECT_FALSE(desktop.viewerScreen());
  EXPECT_TRUE(connection::endpoint().isEmpty());
  root.reset();
}

TEST(DesktopWidget, AfterReplacingTheInvitationTypingGoesToTheConnectField) {
  hometest::LocalData data;
  connection::setEndpoint({});
  std::unique_ptr<home::Desktop> root(home::desktopShell());
  root->resize(900, 600);
  root->show();
  root->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(root.get()));
  root->state().connectTo("orvix://127.0.0.1:1#" + QString(64, 'a'));
  ASSERT_TRUE(root->viewerScreen());
  QApplication::processEvents();

  root->state().replaceInvitation();
  ASSERT_TRUE(QTest::qWaitFor([&] { return root->homePage() && root->homePage()->isVisible(); }));
  QApplication::processEvents();
  // Typed as the user types: into whatever has the keyboard focus.
  QTest::keyClicks(static_cast<QWidget*>(nullptr), "123");
  EXPECT_EQ(root->state().field().text(), "123");
  EXPECT_EQ(QApplication::focusWidget(), root->homePage()->connectEdit());
  root.reset();
}

TEST(DesktopWidget, TheViewingBarsPeerLabelTakesTheRoomTheButtonsLeave) {
  hometest::LocalData data;
  connection::setEndpoint({});
  std::unique_ptr<home::Desktop> root(home::desktopShell());
  root->resize(1000, 600);
  root->show();
  // Nothing listens there: the viewer only fails to connect.
  root->state().connectTo("orvix+tls://127.100.200.250:21118#" + QString(64, 'a') + "." +
                          QString(64, 'b'));
  ASSERT_TRUE(root->viewingBar());
  const auto label = [&] {
    return root->viewingBar()->findChild<home::ElidedLabel*>(QStringLiteral("peerLabel"));
  };
  ASSERT_TRUE(label());
  EXPECT_EQ(label()->text(), "局域网 · 127.100.200.250:21118");
  for (const int width : {1000, 520, 300, 200}) {
    root->resize(width, 600);
    QApplication::processEvents();
    QWidget* bar = root->viewingBar();
    ASSERT_TRUE(bar && label()) << width;
    int buttons = 0;
    for (auto* b : bar->findChildren<QAbstractButton*>()) {
      if (!b->isVisible()) continue;
      ++buttons;
      EXPECT_GE(b->x(), label()->geometry().right()) << width << " " << b->toolTip().toStdString();
      EXPECT_LE(b->geometry().right(), bar->width()) << width << " " << b->toolTip().toStdString();
    }
    EXPECT_GE(buttons, 2) << width;
    const bool room = label()->fontMetrics().horizontalAdvance(label()->text()) <= label()->width();
    EXPECT_EQ(label()->shownText() == label()->text(), room) << width;
    if (width >= 520) {
      EXPECT_EQ(label()->shownText(), label()->text()) << width << ": room enough";
    }
  }
  root->state().disconnectView();
  root.reset();
}

TEST(DesktopWidget, TheLibraryExportsItsEntryAlone) {
  hometest::LocalData data;
  void* library = ::dlopen(VELMORA_APP_PATH, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << ::dlerror();
  auto entry = reinterpret_cast<VelmoraAppEntry>(::dlsym(library, VELMORA_APP_ENTRY_NAME));
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(::dlsym(library, "_ZN4home13localDeviceIdEv"), nullptr);
  auto* root = static_cast<QWidget*>(entry());
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->windowTitle(), "Velmora · 实时窗口");
  EXPECT_EQ(root->parent(), nullptr);
  delete root;
  // The library stays loaded: its application object lives as long as the process.
}

TEST(DesktopWidget, ThemeChangesAfterTheFirstAreAnimated) {
  const QPalette before = QApplication::palette();
  home::MainApp app;
  EXPECT_FALSE(app.animating()) << "the first theme is set at once";
  EXPECT_EQ(QApplication::palette().color(QPalette::Window),
            home::darkPalette().color(QPalette::Window));
  QPalette light = home::darkPalette();
  light.setColor(QPalette::Window, Qt::white);
  app.setTheme(light);
  EXPECT_TRUE(app.animating());
  EXPECT_NE(QApplication::palette().color(QPalette::Window), QColor(Qt::white));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !app.animating(); }, 1000));
  EXPECT_EQ(QApplication::palette().color(QPalette::Window), QColor(Qt::white));
  QApplication::setPalette(before);
}

}  // namespace
