// The whole application as the desktop program loads it (velmora_app.h), offscreen.
#include "app/home/ui/velmora_app.h"

#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>

#include <algorithm>
#include <sstream>

namespace {

using hometest::answer;
using hometest::button;
using hometest::dialogTitled;
using hometest::hasText;
using hometest::host;
using hometest::kRecord;
using hometest::shown;
using hometest::VelmoraApp;
using hometest::waitFor;

// Where `w` stands across its scroll area's viewport (or the window when it is in none):
// the left and right edges, and the room there is.
struct Across {
  // right is left plus the width, one past the widget's last pixel, so a widget that ends flush
  // with the edge gives right == room.
  int left, right, room;
};
Across across(QWidget* w, QWidget* window) {
  // The walk goes outwards from the parent and ends at the nearest scroll area, so inside nested
  // areas the innermost viewport counts. A scroll area passed as `w` is measured by where it
  // stands itself, not by its own viewport.
  for (QWidget* p = w->parentWidget(); p != nullptr && p != window; p = p->parentWidget()) {
    if (auto* area = qobject_cast<QScrollArea*>(p)) {
      QWidget* viewport = area->viewport();
      const int left = w->mapTo(viewport, QPoint(0, 0)).x();
      return {left, left + w->width(), viewport->width()};
    }
  }
  const int left = w->mapTo(window, QPoint(0, 0)).x();
  return {left, left + w->width(), window->width()};
}

// Compares the exact name, namespace included, so a subclass with its own meta object does not
// match. The test needs no declaration of the class, which lives in the library that makeRoot()
// loads.
bool isA(const QObject* o, const char* className) {
  return qstrcmp(o->metaObject()->className(), className) == 0;
}

TEST_F(VelmoraApp, TheHomePageFitsEveryWidthWithAnyNumberOfSavedConnections) {
  const QStringList saved = {"123456789",       "192.168.1.20:21118", "10.0.0.5",
                             "100.64.1.2:8000", "987654321",          "172.16.0.9:21118"};
  // The first `keys` entries of `saved` are used: 0 gives an empty list, 3 at most one full row of
  // three columns, 6 at least two rows.
  for (const int keys : {0, 1, 3, 6}) {
    for (const bool grid : {true, false}) {
      // The screen from SetUp() or from the round before goes first, so that the file is replaced
      // while no screen is up and the one built below has to show the new list.
      root_.reset();
      const QString folder = qEnvironmentVariable("LOCALAPPDATA") + "/.velmora";
      ASSERT_TRUE(QDir().mkpath(folder));
      QFile hosts(folder + "/hosts.json");
      // Truncate drops the list of the round before; with 0 keys the file holds an empty array
      // rather than being absent.
      ASSERT_TRUE(hosts.open(QIODevice::WriteOnly | QIODevice::Truncate));
      hosts.write(QJsonDocument(QJsonArray::fromStringList(saved.mid(0, keys))).toJson());
      hosts.close();
      // As the program holds it: the screen sized to its window's client area.
      root_ = std::make_unique<QWidget>();
      QWidget* screen = hometest::makeRoot();
      // The parent now owns the screen, so the next root_.reset() deletes both. This comes before
      // root_->show() because setParent() hides a widget, and showing the parent then shows the
      // child with it.
      screen->setParent(root_.get());
      const auto size = [&](int width) {
        root_->resize(width, 760);
        // The holder has no layout, so the screen follows its size only through this call;
        // processing events lets pending layout work finish before anything is measured.
        screen->setGeometry(root_->rect());
        QCoreApplication::processEvents();
      };
      size(1100);
      root_->show();
      ASSERT_TRUE(QTest::qWaitForWindowExposed(root_.get()));
      // Card rounds click nothing, even right after a list round, so a new screen has to start
      // with cards. Without saved connections the switch is not looked for.
      if (!grid && keys > 0) {
        auto* list = button(root_.get(), "列表视图");
        ASSERT_NE(list, nullptr);
        list->click();
      }
      for (const int width : {320, 380, 470, 600, 739, 740, 900, 1100, 1440, 1920}) {
        size(width);
        std::ostringstream where;
        where << keys << " keys, " << (grid ? "cards" : "list") << ", " << width << " wide";
        for (QScrollArea* area : root_->findChildren<QScrollArea*>()) {
          if (!area->isVisible()) continue;
          EXPECT_FALSE(area->horizontalScrollBar()->isVisible()) << where.str();
        }
        int controls = 0;
        for (QWidget* w : root_->findChildren<QWidget*>()) {
          if (!w->isVisible() || w->width() == 0) continue;
          if (!qobject_cast<QAbstractButton*>(w) && !qobject_cast<QLineEdit*>(w)) continue;
          ++controls;
          const Across a = across(w, root_.get());
          EXPECT_GE(a.left, 0) << where.str() << ": " << w->accessibleName().toStdString()
                               << w->toolTip().toStdString();
          EXPECT_LE(a.right, a.room) << where.str() << ": " << w->accessibleName().toStdString()
                                     << w->toolTip().toStdString();
        }
        // Keeps the edge checks above from passing merely because the loop found next to nothing
        // to measure.
        EXPECT_GT(controls, 4) << where.str();
        // The cards: (width − 12 × (columns − 1)) / columns wide for the list's own width,
        // 12 apart in a flow.
        std::vector<QWidget*> cards;
        for (QWidget* w : root_->findChildren<QWidget*>()) {
          if (isA(w, "home::RecentCard") && w->isVisible()) cards.push_back(w);
        }
        // Fatal on a mismatch, because the loop below indexes `cards` up to `keys`.
        ASSERT_EQ(static_cast<int>(cards.size()), keys) << where.str();
        if (cards.empty()) continue;
        // findChildren() does not promise screen order. Sorted by row and then by x, index i
        // stands in column i % columns, which the position check below relies on.
        std::sort(cards.begin(), cards.end(), [](QWidget* a, QWidget* b) {
          return a->y() != b->y() ? a->y() < b->y() : a->x() < b->x();
        });
        const int listWidth = cards.front()->parentWidget()->width();
        // n cards of 240 with gaps of 12 need 252n − 12, hence the added 12. A list 739 wide gives
        // 751 / 252 = 2 columns of (739 − 12) / 2 = 363, the second at x = 375. One 1000 wide
        // gives 4, clamped to 3 columns of 325; the division leaves a pixel over. Below 240 the
        // clamp keeps one column.
        const int columns = grid ? std::clamp((listWidth + 12) / 252, 1, 3) : 1;
        const int cardWidth = (listWidth - 12 * (columns - 1)) / columns;
        for (int i = 0; i < keys; ++i) {
          const QWidget* card = cards[static_cast<std::size_t>(i)];
          EXPECT_EQ(card->width(), cardWidth) << where.str() << ", card " << i;
          EXPECT_EQ(card->x(), (i % columns) * (cardWidth + 12)) << where.str() << ", card " << i;
        }
      }
    }
  }
}

TEST_F(VelmoraApp, ShareFromTheHomePageViewWhileSharingThenStop) {
  ASSERT_NE(button(root(), "密码与端口"), nullptr) << "the host panel";
  EXPECT_TRUE(hasText(root(), "开启局域网共享后自动生成"));
  QAbstractButton* share = button(root(), "共享本机");
  ASSERT_NE(share, nullptr);
  EXPECT_EQ(button(root(), "停止共享"), nullptr);

  share->click();
  ASSERT_TRUE(answer("共享本机", "局域网只读共享"));
  ASSERT_TRUE(answer("正在共享 · 整个桌面", "关闭面板，继续共享"));
  // 41 is the key of the only monitor in the fixture's host_monitors reply.
  EXPECT_EQ(host().callsOf("host_start_monitor"),
            std::vector<std::string>{"host_start_monitor(41,0)"});
  ASSERT_TRUE(waitFor([&] { return button(root(), "停止共享") != nullptr; }));
  EXPECT_TRUE(hasText(root(), "在本机按 Ctrl+Alt+F10 可紧急停止共享"));
  EXPECT_NE(button(root(), "密码与端口"), nullptr);

  // Viewing while sharing: the bar names the peer and offers the running share.
  QLineEdit* field = nullptr;
  // There is no break, so the last visible line edit is the one typed into.
  for (QLineEdit* edit : root()->findChildren<QLineEdit*>()) {
    if (edit->isVisible()) field = edit;
  }
  ASSERT_NE(field, nullptr);
  QTest::keyClicks(field, "orvix://127.0.0.1:1#" + QString(64, 'a'));
  QTest::keyClick(field, Qt::Key_Return);
  ASSERT_TRUE(waitFor([&] { return button(root(), "断开查看") != nullptr; }));
  EXPECT_TRUE(hasText(root(), "本地连接"));
  EXPECT_NE(shown<QAbstractButton>(root(), "管理共享 · 只读"), nullptr);
  // shown() also matches the accessible name, so a button without visible text is found here.
  EXPECT_NE(shown<QAbstractButton>(root(), "传输文件"), nullptr) << "the bar's icon form";
  button(root(), "断开查看")->click();

  // Home again: the borrowed panel and buttons are back with the share's stop.
  ASSERT_TRUE(waitFor([&] { return button(root(), "停止共享") != nullptr; }));
  EXPECT_NE(button(root(), "密码与端口"), nullptr);
  EXPECT_NE(button(root(), "传输文件"), nullptr);
  button(root(), "停止共享")->click();
  // The calls were last cleared in the fixture's constructor, so exactly one also proves that
  // leaving the viewer did not stop the share.
  EXPECT_EQ(host().callsOf("host_stop").size(), 1u);
  ASSERT_TRUE(waitFor([&] { return button(root(), "共享本机") != nullptr; }));
  EXPECT_EQ(button(root(), "停止共享"), nullptr);
  EXPECT_FALSE(hasText(root(), "在本机按 Ctrl+Alt+F10 可紧急停止共享"));
}

// The panel's copy confirmation is a short one: about a second, not the screen's 4 s.
TEST_F(VelmoraApp, ThePanelsCopyNoticeShowsForASecond) {
  QAbstractButton* copy = button(root(), "复制地址");
  ASSERT_NE(copy, nullptr);
  QElapsedTimer since;
  copy->click();
  since.start();
  EXPECT_TRUE(hasText(root(), "已复制"));
  // Waits longer than waitFor()'s 2 s, so a notice that stays for 4 s still ends the wait and
  // fails on the measured time below.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !hasText(root(), "已复制"); }, 8000));
  EXPECT_GE(since.elapsed(), 800);
  EXPECT_LT(since.elapsed(), 3000);
}

TEST_F(VelmoraApp, ClosingTheApplicationUnderOpenDialogsStopsTheShare) {
  button(root(), "共享本机")->click();
  ASSERT_TRUE(answer("共享本机", "局域网只读共享"));
  ASSERT_TRUE(answer("正在共享 · 整个桌面", "ID 与密码"));
  ASSERT_NE(dialogTitled("ID 与密码"), nullptr);
  // Destroys the root while both dialogs are open. The fixture's destructor resets the then empty
  // pointer again and still checks that every reply was handed back.
  root_.reset();
  QCoreApplication::processEvents();
  EXPECT_EQ(host().callsOf("host_stop").size(), 1u);
  EXPECT_EQ(dialogTitled("正在共享 · 整个桌面", 0), nullptr);
  EXPECT_EQ(dialogTitled("ID 与密码", 0), nullptr);
}

// Settings that ask for a share at start: it runs once the first frame was drawn.
class VelmoraAppStartup : public VelmoraApp {
 protected:
  // Runs after the base constructor, whose vl_settings reply it replaces, and before SetUp()
  // builds the screen, so the screen's first read already finds the start-up share.
  VelmoraAppStartup() {
    host().always("vl_settings",
                  R"({"ok":true,"port":21118,"autoPort":false,"fixed":true,)"
                  R"("ips":["192.168.1.5"],"startup":{"ip":"192.168.1.5","control":false}})");
  }
};

TEST_F(VelmoraAppStartup, TheStartUpShareRunsAfterTheFirstFrame) {
  ASSERT_TRUE(waitFor([&] { return hasText(root(), "已自动共享主显示器，仅允许查看。"); }));
  EXPECT_EQ(host().callsOf("host_start_monitor"),
            std::vector<std::string>{"host_start_monitor(41,0)"});
  EXPECT_EQ(host().callsOf("host_direct").size(), 1u);
  EXPECT_TRUE(hasText(root(), "启动时自动共享主显示器"));
  EXPECT_NE(button(root(), "停止共享"), nullptr);
  EXPECT_EQ(dialogTitled("共享本机", 0), nullptr) << "no dialog for the automatic share";
}

TEST_F(VelmoraApp, SettingsFromThePanelSaveThroughTheHostAndAFailedSaveChangesNothing) {
  // Left without its outer closing brace, which is added where the reply is queued.
  const std::string startup =
      R"({"ok":true,"port":21118,"autoPort":false,"fixed":false,"ips":["192.168.1.5"],)"
      R"("startup":{"ip":"192.168.1.5"})";
  // A refused save carries a record that must not be taken.
  host().queue("vl_settings", kRecord);  // the dialog's read
  // The refusal carries a startup entry; had the screen taken it, the start-up label checked below
  // would show.
  host().queue("vl_settings", R"({"ok":false,"error":"share_settings","port":21118,)"
                              R"("fixed":false,"startup":{"ip":"192.168.1.5"}})");
  button(root(), "密码与端口")->click();
  QDialog* dialog = dialogTitled("密码与端口");
  ASSERT_NE(dialog, nullptr);
  button(dialog, "保存")->click();
  ASSERT_TRUE(waitFor([&] { return hasText(dialog, "保存失败，请检查设置和目录写入权限。"); }))
      << "the save failure is shown in the dialog";
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_FALSE(hasText(root(), "启动时自动共享主显示器"));

  host().queue("vl_settings", startup + "}");
  button(dialog, "保存")->click();
  ASSERT_TRUE(waitFor([&] { return hasText(root(), "启动时自动共享主显示器"); }));
  EXPECT_FALSE(dialogTitled("密码与端口", 0));
  EXPECT_TRUE(hasText(root(), "连接设置已保存"));
  const auto requests = host().requests();
  // At least the dialog's read, the refused save and the accepted one; it also guards back()
  // below.
  ASSERT_GE(requests.size(), 3u);
  // rfind() from position 0 is a starts-with test: the operation and port are checked, the rest of
  // the request is not.
  EXPECT_EQ(requests.back().rfind(R"({"op":"save","port":21118)", 0), 0u) << requests.back();
}

TEST_F(VelmoraApp, TheTransferButtonOpensTheTransferDialogOverTheFileService) {
  // Drops the calls made while the home page was built, so the list below holds only what opening
  // the dialog causes.
  host().clearCalls();
  QAbstractButton* transfer = button(root(), "传输文件");
  ASSERT_NE(transfer, nullptr);
  transfer->click();
  QDialog* dialog = dialogTitled("文件传输");
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(host().callsOf("vl_file"),
            (std::vector<std::string>{"vl_file(0)", "vl_file(1)", "vl_file(2)"}));
  EXPECT_EQ(host().requests().back(), R"({"op":"addresses"})");
  auto* ips = dialog->findChild<QComboBox*>();
  ASSERT_NE(ips, nullptr);
  // Only the end is compared, so the entry may carry a label before the address.
  EXPECT_TRUE(ips->currentText().endsWith("192.168.1.5")) << ips->currentText().toStdString();
  ASSERT_TRUE(answer("文件传输", "关闭"));
}

}  // namespace
