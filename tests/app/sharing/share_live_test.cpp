// The share flow against the real host library (copied beside this program, where the
// application finds it) on a private Xvfb: the test display is shared through the dialogs,
// viewed with the viewer core, stopped from the manage dialog, and its invitation then
// stops working.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDialog>

#include <chrono>
#include <filesystem>
#include <string>

#include "app/net/endpoint.h"
#include "app/sharing/host_entries.h"
#include "app/sharing/share_flow.h"
#include "app/sharing/ui/widget_dialogs.h"
#include "app/viewer/client.h"
#include "host/xvfb_server.h"

namespace {

// Polls the top-level widgets and runs the event loop for up to 20 ms between looks, since the
// flow can only open its dialogs while events are processed. The title must match exactly. Null
// after `ms` milliseconds means the dialog never showed, so callers assert on the result before
// they use it.
QDialog* dialogTitled(const QString& title, int ms = 5000) {
  QDeadlineTimer deadline(ms);
  while (!deadline.hasExpired()) {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* dialog = qobject_cast<QDialog*>(w);
      if (dialog != nullptr && dialog->isVisible() && dialog->windowTitle() == title) return dialog;
    }
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return nullptr;
}

// Hidden buttons are skipped, so a match is one the user could press at that moment; null when
// there is none.
QAbstractButton* button(QWidget* root, const QString& text) {
  for (auto* b : root->findChildren<QAbstractButton*>()) {
    if (b->text() == text && b->isVisible()) return b;
  }
  return nullptr;
}

template <class T>
T run(QCoro::Task<T>&& task) {
  // Spins a Qt event loop until the coroutine finishes, so timers and sockets keep working while
  // the test waits for the result.
  return QCoro::waitFor(std::move(task));
}

TEST(ShareLive, ShareViewStopAndTheInvitationEnds) {
  hosttest::XvfbServer server("320x240x24");
  ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
  ::setenv("DISPLAY", server.display().c_str(), 1);
  // mkdtemp writes the unique name over the X's, so this must be a writable array and not a
  // pointer to a literal.
  char folder[] = "/tmp/sharing-live-XXXXXX";
  ASSERT_NE(::mkdtemp(folder), nullptr);
  ::setenv("XDG_DATA_HOME", folder, 1);
  ::unsetenv("LOCALAPPDATA");
  ::setenv("ORVIX_LIB", ORVIX_WEB_PATH, 1);

  sharing::HostEntries& entries = sharing::libraryEntries();
  ASSERT_TRUE(entries.available("host_start_monitor", nullptr));
  sharing::ShareState state(entries, timing::qtClock());
  QWidget window;
  window.show();
  sharing::ui::WidgetShareDialogs dialogs(&window);
  sharing::ShareFlow flow(state, entries, dialogs);
  // The flow runs up to its first wait and then advances while the helpers process events. The
  // task is kept so that its end can be awaited after the stop.
  auto sharing = flow.share();

  // The whole desktop, on this PC only.
  QDialog* share = dialogTitled(QStringLiteral("共享本机"));
  ASSERT_NE(share, nullptr);
  ASSERT_NE(button(share, QStringLiteral("桌面")), nullptr);
  button(share, QStringLiteral("桌面"))->click();
  QCoreApplication::processEvents();
  QComboBox* addresses = nullptr;
  for (auto* combo : share->findChildren<QComboBox*>()) {
    if (combo->accessibleName() == QStringLiteral("局域网地址") && combo->isVisible())
      addresses = combo;
  }
  ASSERT_NE(addresses, nullptr);
  // The local choice is expected last, after any LAN addresses: with one LAN address the count is
  // 2 and the index 1. The text check below guards that order.
  const int local = addresses->count() - 1;
  EXPECT_EQ(addresses->itemText(local), QStringLiteral("仅本机 / 手动转发"));
  addresses->setCurrentIndex(local);
  // QComboBox emits activated for a user's choice only, not for setCurrentIndex, so the test emits
  // it by hand.
  Q_EMIT addresses->activated(local);
  QCoreApplication::processEvents();
  QAbstractButton* start = button(share, QStringLiteral("只读共享"));
  ASSERT_NE(start, nullptr);
  start->click();

  QDialog* manage = dialogTitled(QStringLiteral("正在共享 · 整个桌面"));
  ASSERT_NE(manage, nullptr);
  ASSERT_TRUE(state.shareUri);
  const std::string uri = *state.shareUri;
  // rfind with position 0 can match only at the start, which makes this a prefix test; the port
  // after the colon is left open.
  EXPECT_EQ(uri.rfind("orvix://127.0.0.1:", 0), 0u);
  EXPECT_NE(button(manage, QStringLiteral("复制邀请链接")), nullptr);

  // The viewer sees the test display.
  connection::setEndpoint(QString::fromStdString(uri));
  viewer::TransportSettings settings;
  settings.timeout = std::chrono::milliseconds(5000);
  {
    // Neither viewer is handed an address: both rely on the endpoint set above. The block destroys
    // this one before the share is stopped.
    viewer::OrvixClient viewerClient(settings);
    auto frame = run(viewerClient.next());
    ASSERT_TRUE(frame.ok()) << frame.error().text();
    EXPECT_EQ(frame->image.width(), 320);
    EXPECT_EQ(frame->image.height(), 240);
  }

  // Stopped from the manage dialog: the flow ends and the invitation no longer works.
  QAbstractButton* stop = button(manage, QStringLiteral("停止共享"));
  ASSERT_NE(stop, nullptr);
  stop->click();
  run(std::move(sharing));
  EXPECT_FALSE(state.shareUri);
  EXPECT_EQ(entries.active(), 0);
  // Same settings and same endpoint as the viewer that got a frame, so the ended share is what
  // makes this one fail.
  viewer::OrvixClient late(settings);
  EXPECT_FALSE(run(late.next()).ok());

  ::unsetenv("DISPLAY");
  ::unsetenv("XDG_DATA_HOME");
  std::filesystem::remove_all(folder);
}

}  // namespace
