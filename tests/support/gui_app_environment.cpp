// One Qt application object for the whole test program (offscreen platform), made before
// the first test and destroyed after the last.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QtGlobal>

#include <memory>

namespace {

class QtApplication : public testing::Environment {
 public:
  void SetUp() override {
    // Headless, also when ctest did not pass the platform on.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    app_ = std::make_unique<QGuiApplication>(argc_, argv_);
  }
  void TearDown() override { app_.reset(); }

 private:
  int argc_ = 1;
  char name_[16] = "gui_tests";
  char* argv_[2] = {name_, nullptr};
  std::unique_ptr<QGuiApplication> app_;
};

[[maybe_unused]] testing::Environment* const kQtApplication =
    testing::AddGlobalTestEnvironment(new QtApplication);

}  // namespace
