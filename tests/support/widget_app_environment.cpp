// One Qt Widgets application object for the whole test program (offscreen platform), made
// before the first test and destroyed after the last; its controls' accessible interfaces
// are the application's own, as data/app.so installs them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QtGlobal>

#include <memory>

#include "app/accessibility/ui/user_actions.h"

namespace {

class WidgetApplication : public testing::Environment {
 public:
  void SetUp() override {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    app_ = std::make_unique<QApplication>(argc_, argv_);
    accessibility::installUserActions();
  }
  void TearDown() override { app_.reset(); }

 private:
  int argc_ = 1;
  char name_[16] = "widget_tests";
  char* argv_[2] = {name_, nullptr};
  std::unique_ptr<QApplication> app_;
};

[[maybe_unused]] testing::Environment* const kWidgetApplication =
    testing::AddGlobalTestEnvironment(new WidgetApplication);

}  // namespace
