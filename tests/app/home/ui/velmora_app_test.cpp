// The whole application as the desktop program loads it: data/app.so's entry builds the
// root screen, which shares through a stand-in host library beside this program. Offscreen;
// every widget is found by its visible text, as a screen reader would find it.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <memory>
#include <string>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "app/app_entry.h"
#include "app/home/local_data.h"
#include "app/sharing/fake_host.h"
#include "app/sharing/ui/dialog_wait.h"

namespace {

using sharingtest::dialogTitled;
using sharingtest::FakeHost;

std::string besideThisProgram(const char* name) {
  char path[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  std::string text(path, n > 0 ? static_cast<std::size_t>(n) : 0);
  return text.substr(0, text.rfind('/') + 1) + name;
}

// The stand-in host library, opened as the application opens it (one handle for both).
FakeHost& host() {
  static FakeHost* fake = [] {
    void* library = ::dlopen(besideThisProgram("liborvix_windows.so").c_str(), RTLD_NOW);
    EXPECT_NE(library, nullptr) << ::dlerror();
    auto get = reinterpret_cast<FakeHost* (*)()>(::dlsym(library, "velmora_test_host"));
    return get();
  }();
  return *fake;
}

QWidget* makeRoot() {
  void* library = ::dlopen(VELMORA_APP_PATH, RTLD_NOW | RTLD_LOCAL);
  EXPECT_NE(library, nullptr) << ::dlerror();
  auto entry = reinterpret_cast<VelmoraAppEntry>(::dlsym(library, VELMORA_APP_ENTRY_NAME));
  return static_cast<QWidget*>(entry());
}

// The visible widget of type W under `root` whose text (or accessible name) is `text`.
template <class W>
W* shown(QWidget* root, const QString& text) {
  for (W* w : root->findChildren<W*>()) {
    if (!w->isVisible()) continue;
    if constexpr (std::is_base_of_v<QAbstractButton, W> || std::is_base_of_v<QLabel, W>) {
      if (w->text() == text) return w;
    }
    if (w->accessibleName() == text) return w;
  }
  return nullptr;
}
QAbstractButton* button(QWidget* root, const QString& text) {
  return shown<QAbstractButton>(root, text);
}
bool hasText(QWidget* root, const QString& text) { return shown<QLabel>(root, text) != nullptr; }

// Clicks `text` in the dialog `title`; false when either is missing.
bool answer(const QString& title, const QString& text) {
  QDialog* dialog = dialogTitled(title);
  QAbstractButton* b = dialog != nullptr ? button(dialog, text) : nullptr;
  if (b == nullptr) return false;
  b->click();
  QCoreApplication::processEvents();
  return true;
}

bool waitFor(const std::function<bool()>& done) { return QTest::qWaitFor(done, 2000); }

constexpr const char* kRecord =
    R"({"ok":true,"port":21118,"autoPort":false,"fixed":false,"ips":["192.168.1.5"]})";

class VelmoraApp : public testing::Test {
 protected:
  VelmoraApp() {
    FakeHost& h = host();
    h.always("host_list", R"({"ok":true,"windows":[{"xid":7,"title":"编辑器","fits":true}]})");
    h.always(
        "host_monitors",
        R"({"ok":true,"monitors":[{"key":41,"primary":true,"size":[1920,1080],"origin":[0,0]}]})");
    h.always("host_addresses", R"({"ok":true,"addresses":["192.168.1.5"]})");
    h.always("vl_settings", kRecord);
    h.always("host_start_monitor", R"({"ok":true,"uri":"orvix://127.0.0.1:4000#tok"})");
    h.always("host_direct", R"({"ok":true,"uri":"orvix+tls://192.168.1.5:21118#abcd.tok"})");
    h.always("host_access", R"({"ok":true,"fingerprint":"ff","remaining":600})");
    h.always("vl_file", R"({"ok":true,"ips":["192.168.1.5"]})");
    h.setActive(1);
    h.clearCalls();
  }
  void SetUp() override {
    root_.reset(makeRoot());
    root_->resize(1000, 760);
    root_->show();
    QCoreApplication::processEvents();
  }
  ~VelmoraApp() override {
    root_.reset();
    EXPECT_EQ(host().liveReplies(), 0u) << "every reply is handed back";
    EXPECT_EQ(host().badFrees(), 0);
  }
  QWidget* root() { return root_.get(); }

  hometest::LocalData data_;
  std::unique_ptr<QWidget> root_;
};

TEST_F(VelmoraApp, ShareFromTheHomePageViewWhileSharingThenStop) {
  ASSERT_NE(button(root(), "密码与端口"), nullptr) << "the host panel";
  EXPECT_TRUE(hasText(root(), "开启局域网共享后自动生成"));
  QAbstractButton* share = button(root(), "共享本机");
  ASSERT_NE(share, nullptr);
  EXPECT_EQ(button(root(), "停止共享"), nullptr);

  share->click();
  ASSERT_TRUE(answer("共享本机", "局域网只读共享"));
  ASSERT_TRUE(answer("正在共享 · 整个桌面", "关闭面板，继续共享"));
  EXPECT_EQ(host().callsOf("host_start_monitor"),
            std::vector<std::string>{"host_start_monitor(41,0)"});
  ASSERT_TRUE(waitFor([&] { return button(root(), "停止共享") != nullptr; }));
  EXPECT_TRUE(hasText(root(), "在本机按 Ctrl+Alt+F10 可紧急停止共享"));
  EXPECT_NE(button(root(), "密码与端口"), nullptr);

  // Viewing while sharing: the bar names the peer and offers the running share.
  QLineEdit* field = nullptr;
  for (QLineEdit* edit : root()->findChildren<QLineEdit*>()) {
    if (edit->isVisible()) field = edit;
  }
  ASSERT_NE(field, nullptr);
  QTest::keyClicks(field, "orvix://127.0.0.1:1#" + QString(64, 'a'));
  QTest::keyClick(field, Qt::Key_Return);
  ASSERT_TRUE(waitFor([&] { return button(root(), "断开查看") != nullptr; }));
  EXPECT_TRUE(hasText(root(), "本地连接"));
  EXPECT_NE(shown<QAbstractButton>(root(), "管理共享 · 只读"), nullptr);
  EXPECT_NE(shown<QAbstractButton>(root(), "传输文件"), nullptr) << "the bar's icon form";
  button(root(), "断开查看")->click();

  // Home again: the borrowed panel and buttons are back with the share's stop.
  ASSERT_TRUE(waitFor([&] { return button(root(), "停止共享") != nullptr; }));
  EXPECT_NE(button(root(), "密码与端口"), nullptr);
  EXPECT_NE(button(root(), "传输文件"), nullptr);
  button(root(), "停止共享")->click();
  EXPECT_EQ(host().callsOf("host_stop").size(), 1u);
  ASSERT_TRUE(waitFor([&] { return button(root(), "共享本机") != nullptr; }));
  EXPECT_EQ(button(root(), "停止共享"), nullptr);
  EXPECT_FALSE(hasText(root(), "在本机按 Ctrl+Alt+F10 可紧急停止共享"));
}

TEST_F(VelmoraApp, ClosingTheApplicationUnderOpenDialogsStopsTheShare) {
  button(root(), "共享本机")->click();
  ASSERT_TRUE(answer("共享本机", "局域网只读共享"));
  ASSERT_TRUE(answer("正在共享 · 整个桌面", "ID 与密码"));
  ASSERT_NE(dialogTitled("ID 与密码"), nullptr);
  root_.reset();
  QCoreApplication::processEvents();
  EXPECT_EQ(host().callsOf("host_stop").size(), 1u);
  EXPECT_EQ(dialogTitled("正在共享 · 整个桌面", 0), nullptr);
  EXPECT_EQ(dialogTitled("ID 与密码", 0), nullptr);
}

// Settings that ask for a share at start: it runs once the first frame was drawn.
class VelmoraAppStartup : public VelmoraApp {
 protected:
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
  const std::string startup =
      R"({"ok":true,"port":21118,"autoPort":false,"fixed":false,"ips":["192.168.1.5"],)"
      R"("startup":{"ip":"192.168.1.5"})";
  // A refused save carries a record that must not be taken.
  host().queue("vl_settings", kRecord);  // the dialog's read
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
  ASSERT_GE(requests.size(), 3u);
  EXPECT_EQ(requests.back().rfind(R"({"op":"save","port":21118)", 0), 0u) << requests.back();
}

TEST_F(VelmoraApp, TheTransferButtonOpensTheTransferDialogOverTheFileService) {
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
  EXPECT_TRUE(ips->currentText().endsWith("192.168.1.5")) << ips->currentText().toStdString();
  ASSERT_TRUE(answer("文件传输", "关闭"));
}

}  // namespace
