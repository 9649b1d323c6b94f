// The whole application as the desktop program loads it, for the tests that drive it:
// data/app.so's entry builds the root screen, which shares through a stand-in host library
// beside the test program. Widgets are found by their visible text, as a screen reader
// would find them.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QTest>

#include "app/app_entry.h"
#include "app/home/local_data.h"
#include "app/sharing/fake_host.h"
#include "app/sharing/ui/dialog_wait.h"

namespace hometest {

using sharingtest::dialogTitled;
using sharingtest::FakeHost;

inline std::string besideThisProgram(const char* name) {
  char path[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  std::string text(path, n > 0 ? static_cast<std::size_t>(n) : 0);
  return text.substr(0, text.rfind('/') + 1) + name;
}

// The stand-in host library, opened as the application opens it (one handle for both).
inline FakeHost& host() {
  static FakeHost* fake = [] {
    void* library = ::dlopen(besideThisProgram("liborvix_windows.so").c_str(), RTLD_NOW);
    EXPECT_NE(library, nullptr) << ::dlerror();
    auto get = reinterpret_cast<FakeHost* (*)()>(::dlsym(library, "velmora_test_host"));
    return get();
  }();
  return *fake;
}

inline QWidget* makeRoot() {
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
inline QAbstractButton* button(QWidget* root, const QString& text) {
  return shown<QAbstractButton>(root, text);
}
inline bool hasText(QWidget* root, const QString& text) {
  return shown<QLabel>(root, text) != nullptr;
}

// Clicks `text` in the dialog `title`; false when either is missing.
inline bool answer(const QString& title, const QString& text) {
  QDialog* dialog = dialogTitled(title);
  QAbstractButton* b = dialog != nullptr ? button(dialog, text) : nullptr;
  if (b == nullptr) return false;
  b->click();
  QCoreApplication::processEvents();
  return true;
}

inline bool waitFor(const std::function<bool()>& done) { return QTest::qWaitFor(done, 2000); }

inline constexpr const char* kRecord =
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
  // The top-level widget that holds the root screen (the screen itself unless a test
  // puts it in a window).
  QWidget* root() { return root_.get(); }

  hometest::LocalData data_;
  std::unique_ptr<QWidget> root_;
};

}  // namespace hometest
