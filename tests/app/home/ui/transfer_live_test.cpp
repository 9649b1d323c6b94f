// A file sent between two transfer dialogs, each opened from its own "传输文件" button over
// its own copy of the real liborvix_windows.so (two copies loaded side by side keep two
// file services), on 127.0.0.1: the sender picks the file and copies its invitation, the
// receiver pastes it, checks the offer and picks a folder, both dialogs reach "done", and
// the saved file equals the sent one byte for byte.
#include <dlfcn.h>
#include <stdlib.h>

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/home/share_link.h"
#include "app/sharing/host_entries.h"
#include "app/sharing/ui/transfer_dialog.h"
#include "app/sharing/ui/transfer_local_path_dialog.h"
#include "host/library_copy.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using sharing::detail::LocalPath;
using sharing::detail::Transfer;

constexpr int kDeadlineMs = 30000;

// The entry table of one copy of the library; only its request entries are reached here.
class LibraryCopy final : public sharing::HostEntries {
 public:
  explicit LibraryCopy(const fs::path& folder)
      : handle_(hosttest::loadLibraryCopy(ORVIX_WINDOWS_PATH, folder)) {}

  bool loaded() const { return handle_ != nullptr; }

  bool available(std::string_view name, std::string* missing) override {
    if (handle_ != nullptr && dlsym(handle_, std::string(name).c_str()) != nullptr) return true;
    if (missing != nullptr) *missing = std::string(name);
    return false;
  }
  std::uint8_t* request(sharing::RequestEntry entry, std::int32_t mode, std::uint8_t* buffer,
                        std::size_t length) override {
    using Entry = std::uint8_t* (*)(std::int32_t, std::uint8_t*, std::size_t);
    const std::string name(sharing::entryName(entry));
    return reinterpret_cast<Entry>(dlsym(handle_, name.c_str()))(mode, buffer, length);
  }

  // The share entries: the transfer dialogs never call them.
  char* list() override { return nullptr; }
  char* addresses() override { return nullptr; }
  char* monitors() override { return nullptr; }
  char* start(std::uint32_t, std::uint32_t, std::uint32_t) override { return nullptr; }
  char* startAi(std::uint32_t, std::uint32_t, std::uint32_t) override { return nullptr; }
  char* startMonitor(std::uint64_t, std::uint32_t) override { return nullptr; }
  char* direct(std::uint32_t) override { return nullptr; }
  char* clipboard() override { return nullptr; }
  char* audio() override { return nullptr; }
  char* access(std::uint32_t) override { return nullptr; }
  std::int32_t relayStatus() override { return 0; }
  std::int32_t active() override { return 0; }
  void stop() override {}
  void freeReply(char*) override {}

 private:
  void* handle_ = nullptr;
};

// The library's "addresses" answer with loopback as the only address, so that the sender
// listens on 127.0.0.1 (the library offers only LAN interfaces); everything else as it is.
sharing::FileRequest onLoopback(sharing::FileRequest request) {
  return [request = std::move(request)](const std::string& op, const nlohmann::ordered_json& args) {
    sharing::FileReply reply = request(op, args);
    if (op == "addresses" && reply.ok() && reply->is_object() && reply->contains("ips"))
      (*reply)["ips"] = nlohmann::json::array({"127.0.0.1"});
    return reply;
  };
}

template <class W>
W* named(QWidget* root, const QString& text) {
  for (W* widget : root->findChildren<W*>())
    if (widget->text() == text && widget->isVisible()) return widget;
  return nullptr;
}

// Waits for a visible and enabled widget of `root` with `text`; found anew each time, as a
// change of phase replaces the dialog's widgets.
template <class W>
W* awaitNamed(QWidget* root, const QString& text) {
  W* found = nullptr;
  return QTest::qWaitFor(
             [&] {
               found = named<W>(root, text);
               return found != nullptr && found->isEnabled();
             },
             kDeadlineMs)
             ? found
             : nullptr;
}

// The transfer dialog that `button` opened.
Transfer* dialogOf(QWidget* button) {
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (auto* dialog = qobject_cast<Transfer*>(widget);
        dialog != nullptr && dialog->isVisible() && dialog->parentWidget() == button->window())
      return dialog;
  return nullptr;
}

LocalPath* pickerOf(QWidget* dialog) {
  for (LocalPath* picker : dialog->findChildren<LocalPath*>())
    if (picker->isVisible()) return picker;
  return nullptr;
}

// Taps the picker's row `text` once its listing shows it.
void tapRow(LocalPath* picker, const QString& text) {
  auto* list = picker->findChild<QListWidget*>();
  ASSERT_NE(list, nullptr);
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return list->isVisible() && !list->findItems(text, Qt::MatchExactly).isEmpty(); },
      kDeadlineMs))
      << text.toStdString();
  QListWidgetItem* item = list->findItems(text, Qt::MatchExactly).front();
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(item).center());
}

// The job's last phase was shown.
bool ended(const Transfer& dialog) {
  const sharing::TransferPhase phase = dialog.state().phase();
  return phase == sharing::TransferPhase::done || phase == sharing::TransferPhase::error;
}

// What a dialog shows, for a failure's message.
std::string toText(const std::vector<sharing::TransferItem>& items) {
  std::string text;
  for (const sharing::TransferItem& item : items) text += item.text.toStdString() + " | ";
  return text;
}

std::string contentOf(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(TransferLive, AFileGoesFromOneDialogToTheOtherOnLoopback) {
  test_support::TempFolder temp;
  ASSERT_FALSE(temp.path().empty());
  const fs::path root(temp.path());
  ::setenv("USERPROFILE", temp.path().c_str(), 1);  // where both pickers start

  LibraryCopy sendingLibrary(root / "a");
  LibraryCopy receivingLibrary(root / "b");
  ASSERT_TRUE(sendingLibrary.loaded()) << dlerror();
  ASSERT_TRUE(receivingLibrary.loaded()) << dlerror();

  // A file of more than one read's worth of bytes that a lost or repeated block would change.
  std::string content(1536 * 1024 + 7, '\0');
  std::mt19937 bytes(2026);
  for (char& c : content) c = static_cast<char>(bytes());
  const QString fileName = QStringLiteral("季度报告.bin");
  std::ofstream(root / fileName.toStdString(), std::ios::binary) << content;
  fs::create_directory(root / "inbox");

  QWidget sendingWindow;
  sharing::FileTransferButton sendButton(true, onLoopback(home::hostFileRequest(sendingLibrary)),
                                         &sendingWindow);
  sendingWindow.show();
  QWidget receivingWindow;
  sharing::FileTransferButton receiveButton(
      true, onLoopback(home::hostFileRequest(receivingLibrary)), &receivingWindow);
  receivingWindow.show();

  // The sender picks the file and creates the invitation.
  sendButton.click();
  Transfer* sender = dialogOf(&sendButton);
  ASSERT_NE(sender, nullptr);
  ASSERT_NE(named<QAbstractButton>(sender, "选择本地文件"), nullptr);
  named<QAbstractButton>(sender, "选择本地文件")->click();
  LocalPath* files = pickerOf(sender);
  ASSERT_NE(files, nullptr);
  tapRow(files, fileName);
  QAbstractButton* create = awaitNamed<QAbstractButton>(sender, "创建一次性文件邀请");
  ASSERT_NE(create, nullptr);
  create->click();
  ASSERT_NE(named<QLabel>(sender, fileName + " · 1.50 MiB"), nullptr);
  QAbstractButton* copy = named<QAbstractButton>(sender, "复制文件邀请");
  ASSERT_NE(copy, nullptr);
  copy->click();
  ASSERT_NE(named<QAbstractButton>(sender, "文件邀请已复制"), nullptr);

  // The receiver pastes it, checks the offer and picks the folder.
  receiveButton.click();
  Transfer* receiver = dialogOf(&receiveButton);
  ASSERT_NE(receiver, nullptr);
  ASSERT_NE(named<QAbstractButton>(receiver, "接收文件"), nullptr);
  named<QAbstractButton>(receiver, "接收文件")->click();
  QLineEdit* field = nullptr;
  for (QLineEdit* edit : receiver->findChildren<QLineEdit*>())
    if (edit->accessibleName() == "粘贴文件邀请链接" && edit->isVisible()) field = edit;
  ASSERT_NE(field, nullptr);
  field->setFocus();
  QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
  ASSERT_FALSE(field->text().isEmpty());
  EXPECT_EQ(field->text(), QApplication::clipboard()->text());
  QApplication::clipboard()->clear();
  ASSERT_NE(named<QAbstractButton>(receiver, "查看待接收文件"), nullptr);
  named<QAbstractButton>(receiver, "查看待接收文件")->click();
  QAbstractButton* choose = awaitNamed<QAbstractButton>(receiver, "选择目录并接收");
  ASSERT_NE(choose, nullptr) << sharing::phaseText(receiver->state().phase());
  EXPECT_NE(named<QLabel>(receiver, fileName), nullptr);
  EXPECT_NE(named<QLabel>(receiver, "来自 127.0.0.1 · 1.50 MiB"), nullptr);
  choose->click();
  LocalPath* folders = pickerOf(receiver);
  ASSERT_NE(folders, nullptr);
  tapRow(folders, "inbox");
  ASSERT_NE(named<QAbstractButton>(folders, "接收到此目录"), nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return folders->state().dir() == (root / "inbox").string(); },
                              kDeadlineMs));
  named<QAbstractButton>(folders, "接收到此目录")->click();

  // Both dialogs reach "done"; the saved file is the sent one.
  const std::pair<Transfer*, const char*> ends[] = {{receiver, "文件已通过 SHA-256 校验并保存。"},
                                                    {sender, "对方已接收并核对文件。"}};
  for (const auto& end : ends) {
    Transfer* dialog = end.first;
    EXPECT_TRUE(QTest::qWaitFor([&] { return ended(*dialog); }, kDeadlineMs));
    EXPECT_EQ(dialog->state().phase(), sharing::TransferPhase::done)
        << toText(dialog->state().content());
    EXPECT_NE(named<QLabel>(dialog, QString::fromUtf8(end.second)), nullptr);
  }
  EXPECT_TRUE(contentOf(root / "inbox" / fileName.toStdString()) == content);

  for (Transfer* dialog : {receiver, sender}) {
    QAbstractButton* close = named<QAbstractButton>(dialog, "关闭");
    ASSERT_NE(close, nullptr);
    close->click();
    EXPECT_TRUE(dialog->state().closed());
  }
  QApplication::processEvents();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

  // The "cancel" of closing after "done" keeps the saved file and leaves nothing beside it.
  std::vector<fs::path> saved;
  for (const fs::directory_entry& entry : fs::directory_iterator(root / "inbox"))
    saved.push_back(entry.path());
  EXPECT_EQ(saved, std::vector<fs::path>{root / "inbox" / fileName.toStdString()});
  EXPECT_TRUE(contentOf(root / "inbox" / fileName.toStdString()) == content);
}

}  // namespace
