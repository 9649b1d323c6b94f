// The transfer dialog and its picker as widgets, offscreen, on a virtual clock with a
// scripted file service: every text and button is a standard widget found by its visible
// text, the invitation field hides its secret, remote names stay plain text, the pickers
// return what the user picked, and closing the dialog cancels the job.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/net/manual_clock.h"
#include "app/sharing/transfer_fakes.h"
#include "app/sharing/ui/transfer_dialog.h"
#include "app/sharing/ui/transfer_local_path_dialog.h"

namespace {

using sharing::detail::LocalPath;
using sharing::detail::LocalPathState;
using sharing::detail::Transfer;
using transfertest::FakeFileService;

template <class W>
W* named(QWidget* parent, const QString& text) {
  for (W* widget : parent->findChildren<W*>())
    if (widget->text() == text && widget->isVisibleTo(parent)) return widget;
  return nullptr;
}

std::vector<QString> labels(QWidget* parent) {
  std::vector<QString> texts;
  for (QLabel* label : parent->findChildren<QLabel*>())
    if (label->isVisibleTo(parent) && !label->text().isEmpty()) texts.push_back(label->text());
  return texts;
}

bool holds(const std::vector<QString>& texts, const QString& text) {
  return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// Every text the dialog's widgets hold, the invitation field's own text excepted.
QString everyText(QWidget* parent, QLineEdit* field) {
  QString all = parent->windowTitle();
  for (QWidget* widget : parent->findChildren<QWidget*>()) {
    all += widget->accessibleName() + widget->toolTip();
    if (auto* label = qobject_cast<QLabel*>(widget)) all += label->text();
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) all += button->text();
    if (auto* edit = qobject_cast<QLineEdit*>(widget); edit != nullptr && edit != field)
      all += edit->text();
  }
  return all;
}

// The shown invitation field, found by its accessible name.
QLineEdit* inviteField(QWidget* parent) {
  for (QLineEdit* edit : parent->findChildren<QLineEdit*>())
    if (edit->accessibleName() == "粘贴文件邀请链接" && edit->isVisibleTo(parent)) return edit;
  return nullptr;
}

LocalPath* picker(QWidget* parent) {
  for (LocalPath* dialog : parent->findChildren<LocalPath*>())
    if (dialog->isVisible()) return dialog;
  return nullptr;
}

// Lists at once, on the calling thread.
LocalPathState::Lister atOnce() {
  return [](std::string dir, bool foldersOnly, std::function<void(LocalPathState::Listing)> done) {
    done(sharing::listFolder(dir, foldersOnly));
  };
}

void clickRow(QListWidget* list, const QString& text) {
  const QList<QListWidgetItem*> found = list->findItems(text, Qt::MatchExactly);
  ASSERT_EQ(found.size(), 1) << text.toStdString();
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                    list->visualItemRect(found.front()).center());
  QApplication::processEvents();  // the tap is handled after the view's signal
}

class TransferDialogTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(temp.isValid());
    std::filesystem::create_directory(temp.filePath("收件").toStdString());
    std::ofstream(temp.filePath("a.bin").toStdString(), std::ios::binary) << std::string(3000, 'x');
  }

  std::unique_ptr<Transfer> open() {
    service.reply("addresses", R"({"ok":true,"ips":["192.168.1.5"]})");
    auto dialog = std::make_unique<Transfer>(service.request(), clock, nullptr, atOnce(),
                                             temp.path().toStdString());
    dialog->show();
    return dialog;
  }

  QTemporaryDir temp;
  FakeFileService service;
  timing::ManualClock clock;
};

TEST_F(TransferDialogTest, ReceivesIntoAFolderPickedByTheUser) {
  std::unique_ptr<Transfer> dialog = open();
  EXPECT_EQ(dialog->windowTitle(), "文件传输");
  EXPECT_TRUE(dialog->isModal());
  QPushButton* receive = named<QPushButton>(dialog.get(), "接收文件");
  ASSERT_NE(receive, nullptr);
  receive->click();

  QLineEdit* field = inviteField(dialog.get());
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->echoMode(), QLineEdit::Password);
  EXPECT_TRUE(field->inputMethodHints() & Qt::ImhSensitiveData);
  EXPECT_TRUE(field->inputMethodHints() & Qt::ImhNoPredictiveText);
  EXPECT_TRUE(holds(labels(dialog.get()), "粘贴文件邀请链接"));
  EXPECT_TRUE(holds(labels(dialog.get()), "先查看文件名和大小，确认后再保存。"));
  QTest::keyClicks(field, " orvix+file://secret-token ");
  EXPECT_EQ(everyText(dialog.get(), field).indexOf("secret"), -1);
  named<QPushButton>(dialog.get(), "发送文件")->click();  // a look at the other mode
  EXPECT_EQ(everyText(dialog.get(), nullptr).indexOf("secret"), -1);
  named<QPushButton>(dialog.get(), "接收文件")->click();
  field = inviteField(dialog.get());  // a new field, with the pasted text
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->text(), " orvix+file://secret-token ");

  service.reply("receive", R"({"phase":"offer","ip":"10.0.0.7","size":3000,"name":"<b>a</b>"})");
  named<QPushButton>(dialog.get(), "查看待接收文件")->click();
  EXPECT_EQ(service.calls.back().args, R"({"invite":"orvix+file://secret-token"})");
  EXPECT_TRUE(holds(labels(dialog.get()), "来自 10.0.0.7 · 2.9 KiB"));
  QLabel* name = named<QLabel>(dialog.get(), "<b>a</b>");
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(name->textFormat(), Qt::PlainText);
  EXPECT_TRUE(name->textInteractionFlags() & Qt::TextSelectableByMouse);
  EXPECT_EQ(everyText(dialog.get(), nullptr).indexOf("secret"), -1);

  named<QPushButton>(dialog.get(), "选择目录并接收")->click();
  LocalPath* folders = picker(dialog.get());
  ASSERT_NE(folders, nullptr);
  EXPECT_EQ(folders->windowTitle(), "选择保存目录");
  auto* list = folders->findChild<QListWidget*>();
  ASSERT_EQ(list->count(), 1);  // folders only
  EXPECT_EQ(list->item(0)->text(), "收件");
  ASSERT_NE(named<QToolButton>(folders, "上级目录"), nullptr);
  ASSERT_NE(named<QToolButton>(folders, "打开目录"), nullptr);
  ASSERT_NE(named<QPushButton>(folders, "取消"), nullptr);

  // A typed folder is opened by the first press and confirmed by the second.
  const QString inbox = temp.filePath("收件");
  QLineEdit* path = folders->findChild<QLineEdit*>();
  path->setText(inbox);  // typed (keyClicks types ASCII only)
  service.reply("save", R"({"phase":"stream","done":1500,"size":3000})");
  named<QPushButton>(folders, "接收到此目录")->click();
  EXPECT_EQ(folders->state().dir(), inbox.toStdString());
  EXPECT_EQ(list->count(), 0);
  EXPECT_EQ(service.ops().back(), "receive");
  named<QPushButton>(folders, "接收到此目录")->click();
  EXPECT_EQ(service.calls.back().args, R"({"dir":")" + inbox.toStdString() + R"("})");
  EXPECT_FALSE(folders->isVisible());

  auto* bar = dialog->findChild<QProgressBar*>();
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->value(), bar->maximum() / 2);
  EXPECT_TRUE(holds(labels(dialog.get()), "1.5 KiB / 2.9 KiB"));

  QPushButton* action = named<QPushButton>(dialog.get(), "取消传输");
  ASSERT_NE(action, nullptr);
  action->click();
  EXPECT_FALSE(dialog->isVisible());
  EXPECT_EQ(service.ops().back(), "cancel");
  clock.advance(1000);
  EXPECT_EQ(service.ops().back(), "cancel");  // no poll after closing
}

TEST_F(TransferDialogTest, SendsAFilePickedByTheUserAndCopiesItsInvitation) {
  std::unique_ptr<Transfer> dialog = open();
  QPushButton* create = named<QPushButton>(dialog.get(), "创建一次性文件邀请");
  ASSERT_NE(create, nullptr);
  EXPECT_FALSE(create->isEnabled());
  EXPECT_NE(named<QAbstractButton>(dialog.get(), "优先远控，发送限速 8 MiB/s"), nullptr);

  named<QPushButton>(dialog.get(), "选择本地文件")->click();
  LocalPath* files = picker(dialog.get());
  ASSERT_NE(files, nullptr);
  EXPECT_EQ(files->windowTitle(), "选择发送文件");
  EXPECT_EQ(named<QPushButton>(files, "接收到此目录"), nullptr);
  auto* list = files->findChild<QListWidget*>();
  ASSERT_EQ(list->count(), 2);
  EXPECT_EQ(list->item(0)->text(), "收件");  // folders first
  clickRow(list, "a.bin");
  EXPECT_FALSE(files->isVisible());
  const std::string file = temp.filePath("a.bin").toStdString();
  EXPECT_TRUE(holds(labels(dialog.get()), QString::fromStdString(file + " · 2.9 KiB")));

  create = named<QPushButton>(dialog.get(), "创建一次性文件邀请");
  ASSERT_TRUE(create->isEnabled());
  service.reply("send",
                R"({"phase":"waiting","name":"a.bin","size":3000,"invite":"orvix+file://tok"})");
  create->click();
  EXPECT_EQ(service.calls.back().args,
            R"({"path":")" + file + R"(","ip":"192.168.1.5","priority":true})");
  EXPECT_EQ(everyText(dialog.get(), nullptr).indexOf("orvix+file"), -1);
  named<QPushButton>(dialog.get(), "复制文件邀请")->click();
  EXPECT_EQ(QApplication::clipboard()->text(), "orvix+file://tok");
  EXPECT_NE(named<QPushButton>(dialog.get(), "文件邀请已复制"), nullptr);
  QApplication::clipboard()->clear();

  dialog->reject();  // Escape, or the window's close button
  EXPECT_EQ(service.ops().back(), "cancel");
}

TEST_F(TransferDialogTest, ThePickerListsOffTheUiThreadAndSaysWhenItCannot) {
  LocalPath files(false, nullptr, temp.path().toStdString());  // the application's lister
  files.show();
  auto* list = files.findChild<QListWidget*>();
  ASSERT_TRUE(QTest::qWaitFor([&] { return list->count() == 2; }, 5000));
  EXPECT_TRUE(list->isVisible());

  QLineEdit* path = files.findChild<QLineEdit*>();
  path->setText(temp.filePath("missing"));
  named<QToolButton>(&files, "打开目录")->click();
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return files.state().show() == LocalPathState::Show::failed; }, 5000));
  EXPECT_TRUE(named<QLabel>(&files, "无法读取目录")->isVisible());
  EXPECT_EQ(list->count(), 0);
}

TEST(FileTransferButton, OpensTheModalDialogInBothForms) {
  for (const bool labelled : {true, false}) {
    SCOPED_TRACE(labelled);
    FakeFileService service;
    service.reply("addresses", R"({"ok":true,"ips":[]})");
    sharing::FileTransferButton button(labelled, service.request());
    EXPECT_EQ(button.text(), "传输文件");
    EXPECT_EQ(button.accessibleName(), "传输文件");
    EXPECT_FALSE(button.icon().isNull());
    EXPECT_EQ(button.toolButtonStyle(),
              labelled ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonIconOnly);
    if (!labelled) {
      EXPECT_EQ(button.toolTip(), "传输文件");
    }
    button.show();
    button.click();
    Transfer* dialog = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets())
      if (auto* transfer = qobject_cast<Transfer*>(widget); transfer && transfer->isVisible())
        dialog = transfer;
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isModal());
    EXPECT_TRUE(holds(labels(dialog), "没有可用的局域网地址。"));
    named<QPushButton>(dialog, "关闭")->click();
    EXPECT_EQ(service.ops(), std::vector<std::string>{"addresses"});
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

}  // namespace
