// The home page widget, offscreen: its layout at the width thresholds, the connect field's
// masking and buttons, the paste button and the recent cards.
#include "app/home/ui/connection_home.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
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

struct Page {
  explicit Page(int width, QStringList hosts = {}) {
    home::HomeActions actions;
    actions.notice = [this](const QString& t, int) { notices.append(t); };
    actions.open = [this](const QString& k) { opened.append(k); };
    actions.hasInvite = [](const QString& k) { return k == "123456789"; };
    page = std::make_unique<ConnectionHome>(field, actions, nullptr, nullptr);
    page->resize(width, 700);
    page->setFacts({"test-pc", false, "987654321", std::nullopt, hosts});
    page->show();
  }
  ConnectField field;
  QStringList notices, opened;
  std::unique_ptr<ConnectionHome> page;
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

TEST(HomePage, RecentCards) {
  Page p(800, {"123456789", "10.0.0.5", "10.0.0.5:21118"});
  EXPECT_TRUE(withText<QPushButton>(*p.page, "123 456 789\n重新连接"));
  EXPECT_TRUE(withText<QPushButton>(*p.page, "10.0.0.5\n旧记录 · 确认端口"));
  QPushButton* card = withText<QPushButton>(*p.page, "10.0.0.5:21118\n需要重新验证");
  ASSERT_TRUE(card);
  card->click();
  EXPECT_EQ(p.opened, QStringList{"10.0.0.5:21118"});
  EXPECT_TRUE(withTip(*p.page, "卡片视图"));
  withTip(*p.page, "列表视图")->click();
  EXPECT_FALSE(p.page->grid());
}

}  // namespace
