// The root screen in full screen, offscreen, in a program that exports the desktop
// program's entries (fake_exports.cpp): the viewing frame and the viewer follow the one
// full-screen flag, each leave shows every bar again, the flag follows a window that
// leaves full screen by itself, leaving the viewer leaves full screen first, and the viewer holds
// the keyboard focus from the moment it opens.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <cstdint>
#include <memory>
#include <vector>

#include "app/home/fake_exports.h"
#include "app/home/local_data.h"
#include "app/home/program_calls.h"
#include "app/home/ui/desktop.h"
#include "app/net/endpoint.h"

namespace {

TEST(RootFullscreen, ViewerAndFrameFollowOneFlagAndTheViewerKeepsTheFocus) {
  hometest::LocalData data;
  home::resetShellForTests();
  connection::setEndpoint({});
  auto& calls = hometest::exportCalls();
  calls = {};
  std::unique_ptr<home::Desktop> root(home::desktopShell());
  root->resize(1000, 700);
  root->show();
  root->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(root.get()));
  ASSERT_TRUE(root->homePage());

  // Opened from the connect field: the keys go to the viewer's image area at once.
  QLineEdit* field = root->homePage()->connectEdit();
  field->setFocus();
  QTest::keyClicks(field, "orvix://127.0.0.1:1#" + QString(64, 'a'));
  QTest::keyClick(field, Qt::Key_Return);
  viewer::OrvixViewer* screen = root->viewerScreen();
  ASSERT_TRUE(screen);
  QApplication::processEvents();
  EXPECT_EQ(QApplication::focusWidget(), screen->imageArea());
  // The program gives the root the focus (its view): the viewer takes it.
  root->setFocus();
  EXPECT_EQ(QApplication::focusWidget(), screen->imageArea());

  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    home::toggleFullscreen();
    QApplication::processEvents();
    EXPECT_TRUE(screen->fullscreen());
    EXPECT_FALSE(root->viewingBar());
    EXPECT_FALSE(screen->topBar()->isVisible());
    EXPECT_FALSE(screen->footer()->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), screen->imageArea());

    home::toggleFullscreen();
    QApplication::processEvents();  // a new bar shows on the next turn of the loop
    EXPECT_FALSE(screen->fullscreen());
    ASSERT_TRUE(root->viewingBar());
    EXPECT_TRUE(root->viewingBar()->isVisible());
    EXPECT_TRUE(screen->topBar()->isVisible());
    EXPECT_TRUE(screen->footer()->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), screen->imageArea());
  }

  // The window leaves full screen without being asked (its window manager): the flag
  // follows, and the program is told once.
  // A step out and back in, as a window manager takes on the way in, changes nothing.
  home::toggleFullscreen();
  root->setWindowState(Qt::WindowFullScreen);
  root->setWindowState(Qt::WindowNoState);
  root->setWindowState(Qt::WindowFullScreen);
  QTest::qWait(2 * home::Desktop::kFullscreenSettleMs);
  EXPECT_TRUE(home::fullscreen());
  root->setWindowState(Qt::WindowNoState);
  EXPECT_TRUE(QTest::qWaitFor([] { return !home::fullscreen(); }));
  EXPECT_FALSE(screen->fullscreen());
  EXPECT_TRUE(screen->footer()->isVisible());

  // Leaving the viewer in full screen leaves full screen first.
  home::toggleFullscreen();
  root->state().disconnectView();
  EXPECT_FALSE(home::fullscreen());
  EXPECT_TRUE(root->homePage());
  EXPECT_EQ(calls.fullscreen, (std::vector<std::int32_t>{1, 0, 1, 0, 1, 0, 1, 0}));
  root.reset();
  home::resetShellForTests();
}

}  // namespace
