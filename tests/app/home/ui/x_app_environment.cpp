// One Qt Widgets application for the whole test program on its own Xvfb (the xcb platform,
// as the program runs), made before the first test and destroyed after the last, before
// the server stops.
#include <gtest/gtest.h>

#include <QApplication>
#include <QtGlobal>

#include <memory>

#include "host/xvfb_server.h"

// Under the leak checker: libdbus, which Qt's X11 platform opens, keeps an allocation of a
// closed bus connection until the process ends.
extern "C" __attribute__((used, visibility("default"))) const char* __lsan_default_suppressions() {
  return "leak:libdbus-1.so\n";
}

namespace {

class XApplication : public testing::Environment {
 public:
  void SetUp() override {
    server_ = std::make_unique<hosttest::XvfbServer>("1280x900x24");
    ASSERT_FALSE(server_->display().empty()) << "Xvfb did not start";
    qputenv("DISPLAY", server_->display().c_str());
    qputenv("QT_QPA_PLATFORM", "xcb");
    app_ = std::make_unique<QApplication>(argc_, argv_);
  }
  void TearDown() override {
    app_.reset();
    server_.reset();
  }

 private:
  int argc_ = 1;
  char name_[16] = "x_app_tests";
  char* argv_[2] = {name_, nullptr};
  std::unique_ptr<hosttest::XvfbServer> server_;
  std::unique_ptr<QApplication> app_;
};

[[maybe_unused]] testing::Environment* const kXApplication =
    testing::AddGlobalTestEnvironment(new XApplication);

}  // namespace
