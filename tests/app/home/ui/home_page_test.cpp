// The home page widget, offscreen: its layout at the width thresholds, the connect field's
// masking and buttons, the paste button and the recent cards.
#include "app/home/ui/connection_home.h"
#include "app/home/ui/recent_list.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTest>
#include <QToolButton>

namespace {

using home::ConnectField;
using home::ConnectionHome;

template <class W>
W* withText(QWidget& root, const QString& text) {
  for (auto* w : root.findChildren<W*>()) {
    if (w->text() == text && w->isVisibleTo(&root)) return w;
  }
  return nullptr;
}

QToolButton* withTip(QWidget& root, const QString& tip) {
  for (auto* w : root.findChildren<QToolButton*>()) {
    if (w->toolTip() == tip && w->isVisibleTo(&root)) return w;
  }
  return nullptr;
}

QAction* action(QLineEdit* edit, const QString& tip) {
  for (auto* a : edit->actions()) {
    if (a->toolTip() == tip && a->isVisible()) return a;
  }
  return nullptr;
}

// The page inside a window that sizes it, as the program's main window sizes its view.
struct Page {
  explicit Page(int width, QStringList hosts = {}) {
    home::HomeActions actions;
    actions.notice = [this](const QString& t, int) { notices.append(t); };
    actions.open = [this](const QString& k) { opened.append(k); };
    actions.forget = [this](const QString& k) { forgotten.append(k); };
    actions.hasInvite = [](const QString& k) { return k == "123456789"; };
    page = new ConnectionHome(field, actions, nullptr, nullptr, &window);
    page->setFacts({"test-pc", false, "987654321", std::nullopt, hosts});
    resize(width);
    window.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
  }
  void resize(int width) {
    window.resize(width, 700);
    page->setGeometry(window.rect());
    QApplication::processEvents();
  }
  ConnectField field;
  QStringList notices, opened, forgotten;
  QWidget window;
  ConnectionHome* page;
};

TEST(HomePage, ColumnsAndBarsFollowTheWidth) {
  {
    Page p(739);
    EXPECT_EQ(p.page->findChildren<QScrollArea*>().size(), 1) << "one column";
    EXPECT_TRUE(withText<QPushButton>(*p.page, "关于 Velmora"));
    EXPECT_TRUE(withText<QLabel>(*p.page, "连接记录不保存密码或邀请链接"));
  }
  {
    Page p(740);
    const auto areas = p.page->findChildren<QScrollArea*>();
    ASSERT_EQ(areas.size(), 2) << "two columns";
    EXPECT_EQ(areas[0]->width(), 276);
  }
  {
    Page p(380);
    EXPECT_FALSE(withText<QPushButton>(*p.page, "关于 Velmora"));
    EXPECT_TRUE(withTip(*p.page, "关于 Velmora")) << "the icon form";
    EXPECT_FALSE(withText<QLabel>(*p.page, "连接记录不保存密码或邀请链接"));
  }
  Page p(800);
  EXPECT_TRUE(withText<QLabel>(*p.page, "987 654 321"));
  withTip(*p.page, "复制本机 ID")->click();
  EXPECT_EQ(QApplication::clipboard()->text(), "987654321") << "copied without spaces";
  EXPECT_EQ(p.notices, QStringList{"本机 ID 已复制"});
  EXPECT_TRUE(withText<QLabel>(*p.page, "暂无连接记录"));
  EXPECT_TRUE(withText<QLabel>(*p.page, "本机未共享"));
}

TEST(HomePage, LinksAreMaskedUntilRevealedAndHiddenAgainWhenCleared) {
  Page p(800);
  QLineEdit* edit = p.page->connectEdit();
  QTest::keyClicks(edit, "192.168.1.20:21118");
  EXPECT_EQ(edit->echoMode(), QLineEdit::Normal);
  EXPECT_FALSE(action(edit, "显示链接"));

  QApplication::clipboard()->setText("orvix+tls://10.0.0.5:21118#" + QString(64, 'a'));
  action(edit, "清空")->trigger();
  EXPECT_TRUE(p.field.text().isEmpty());
  action(edit, "从剪贴板粘贴")->trigger();
  EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
  action(edit, "显示链接")->trigger();
  EXPECT_EQ(edit->echoMode(), QLineEdit::Normal);
  EXPECT_TRUE(action(edit, "隐藏链接"));
  action(edit, "清空")->trigger();
  action(edit, "从剪贴板粘贴")->trigger();
  EXPECT_EQ(edit->echoMode(), QLineEdit::Password) << "a new link is hidden again";

  action(edit, "清空")->trigger();
  QApplication::clipboard()->setText("   ");
  action(edit, "从剪贴板粘贴")->trigger();
  EXPECT_EQ(p.notices.last(), "无法读取剪贴板，请手动输入。");
  EXPECT_TRUE(p.field.text().isEmpty());
}

home::RecentCard* card(QWidget& root, const QString& key) {
  for (auto* c : root.findChildren<home::RecentCard*>()) {
    if (c->key() == key) return c;
  }
  return nullptr;
}

TEST(HomePage, RecentCardsOpenFromAnywhereButTheirRemoveButton) {
  Page p(1100, {"123456789", "10.0.0.5", "10.0.0.5:21118"});
  const struct {
    const char *key, *shown, *status;
  } cards[] = {{"123456789", "123 456 789", "重新连接"},
               {"10.0.0.5", "10.0.0.5", "旧记录 · 确认端口"},
               {"10.0.0.5:21118", "10.0.0.5:21118", "需要重新验证"}};
  for (const auto& c : cards) {
    home::RecentCard* shown = card(*p.page, c.key);
    ASSERT_TRUE(shown) << c.key;
    EXPECT_EQ(shown->text(), c.shown) << "its accessible name";
    EXPECT_EQ(shown->accessibleDescription(), c.status);
    EXPECT_TRUE(withText<QLabel>(*shown, c.status)) << c.key;
  }
  // A tap on the card's status line (no button there) opens it; its remove button forgets.
  home::RecentCard* old = card(*p.page, "10.0.0.5:21118");
  QTest::mouseClick(withText<QLabel>(*old, "需要重新验证"), Qt::LeftButton);
  EXPECT_EQ(p.opened, QStringList{"10.0.0.5:21118"});
  old->removeButton()->click();
  EXPECT_EQ(p.forgotten, QStringList{"10.0.0.5:21118"});
  EXPECT_EQ(p.opened.size(), 1) << "removing opens nothing";
  QTest::keyClick(card(*p.page, "123456789"), Qt::Key_Space);
  EXPECT_EQ(p.opened.last(), "123456789") << "the keyboard opens it too";

  // The current view is the marked one.
  QToolButton* cardsView = withTip(*p.page, "卡片视图");
  QToolButton* listView = withTip(*p.page, "列表视图");
  ASSERT_TRUE(cardsView && listView);
  EXPECT_TRUE(cardsView->isChecked());
  EXPECT_FALSE(listView->isChecked());
  listView->click();
  EXPECT_FALSE(p.page->grid());
  EXPECT_TRUE(listView->isChecked());
  EXPECT_FALSE(cardsView->isChecked());
}

TEST(HomePage, TheFieldsHintFollowsTheRemoteSectionsWidthFromTheFirstShow) {
  Page p(1100);
  QLineEdit* edit = p.page->connectEdit();
  const auto wide = [&] {
    return edit->placeholderText() == "设备 ID、IP 或邀请链接" &&
           edit->actions().first()->isVisible();
  };
  const auto compact = [&] {
    return edit->placeholderText() == "设备 ID、地址或邀请" &&
           !edit->actions().first()->isVisible();
  };
  EXPECT_TRUE(wide()) << edit->placeholderText().toStdString();
  p.resize(320);
  EXPECT_TRUE(compact()) << edit->placeholderText().toStdString();
  p.resize(739);
  EXPECT_TRUE(wide()) << edit->placeholderText().toStdString();
}

// The field's leading icon reaches assistive technology as the picture it is, named, with
// nothing to press; the field's buttons are all named.
TEST(HomePage, TheFieldsIconIsANamedPictureNotAButton) {
  Page p(1100);
  QAccessibleInterface* field = QAccessible::queryAccessibleInterface(p.page->connectEdit());
  ASSERT_TRUE(field);
  int pictures = 0;
  for (int i = 0; i < field->childCount(); ++i) {
    QAccessibleInterface* child = field->child(i);
    if (child == nullptr || child->state().invisible) continue;
    const QString name = child->text(QAccessible::Name);
    EXPECT_FALSE(name.isEmpty()) << "child " << i << " role " << child->role();
    if (child->role() != QAccessible::Graphic) continue;
    ++pictures;
    EXPECT_EQ(name, "设备");
    EXPECT_TRUE(child->actionInterface() == nullptr ||
                child->actionInterface()->actionNames().isEmpty());
  }
  EXPECT_EQ(pictures, 1);
}

TEST(HomePage, FieldButtonsStandShowHideThenClearAndPasteHasItsIcon) {
  Page p(800);
  QLineEdit* edit = p.page->connectEdit();
  QAction* paste = action(edit, "从剪贴板粘贴");
  ASSERT_TRUE(paste);
  EXPECT_NE(paste->icon().pixmap(16).toImage(),
            p.page->style()->standardIcon(QStyle::SP_DialogOpenButton).pixmap(16).toImage())
      << "not a folder";
  EXPECT_FALSE(paste->icon().isNull());
  QTest::keyClicks(edit, "orvix+tls://10.0.0.5:21118#x");
  QAction* reveal = action(edit, "显示链接");
  QAction* clear = action(edit, "清空");
  ASSERT_TRUE(reveal && clear);
  // Where the action's button stands in the field.
  const auto at = [edit](QAction* a) {
    for (QObject* o : a->associatedObjects()) {
      if (auto* w = qobject_cast<QWidget*>(o); w != nullptr && w != edit) return w->x();
    }
    return -1;
  };
  EXPECT_GE(at(reveal), 0);
  EXPECT_LT(at(reveal), at(clear)) << "show/hide, then 清空";
}

TEST(HomePage, ANewHostPanelOrNewFactsKeepTheScrollAndTheFocus) {
  // As while a share runs: the root screen hands a new host panel every second or so.
  const QStringList hosts{"123456789", "10.0.0.5", "10.0.0.5:21118", "10.0.0.6:21118",
                          "10.0.0.7:21118"};
  const home::HomeFacts idle{"test-pc", false, "987654321", std::nullopt, hosts};
  Page p(400, hosts);
  p.page->setHostPanel(new QLabel("panel one"));
  p.page->setFacts(idle);
  QApplication::processEvents();
  p.window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&p.window));
  QLineEdit* edit = p.page->connectEdit();
  edit->setFocus();
  QTest::keyClicks(edit, "12");
  auto* area = p.page->findChild<QScrollArea*>();
  ASSERT_TRUE(area);
  ASSERT_GT(area->verticalScrollBar()->maximum(), 40) << "the page is taller than the window";
  area->verticalScrollBar()->setValue(40);

  p.page->setHostPanel(new QLabel("panel two"));
  p.page->setFacts(idle);
  QApplication::processEvents();
  EXPECT_TRUE(withText<QLabel>(*p.page, "panel two"));
  EXPECT_FALSE(withText<QLabel>(*p.page, "panel one"));
  area = p.page->findChild<QScrollArea*>();
  EXPECT_EQ(area->verticalScrollBar()->value(), 40);
  EXPECT_EQ(QApplication::focusWidget(), edit);
  QTest::keyClicks(QApplication::focusWidget(), "3");
  EXPECT_EQ(p.field.text(), "123");

  // New facts build the page anew: still where the user was.
  home::HomeFacts sharing = idle;
  sharing.sharing = true;
  p.page->setFacts(sharing);
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return withText<QLabel>(*p.page, "正在共享本机") != nullptr; }));
  QApplication::processEvents();
  EXPECT_EQ(p.page->findChild<QScrollArea*>()->verticalScrollBar()->value(), 40);
  EXPECT_EQ(QApplication::focusWidget(), edit);
}

}  // namespace
