// One Qt core application object for the whole test program, made before the first test
// and destroyed after the last (the worker calls resume on its event loop).
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <memory>

namespace {

class CoreApplication : public testing::Environment {
 public:
  void SetUp() override { app_ = std::make_unique<QCoreApplication>(argc_, argv_); }
  void TearDown() override { app_.reset(); }

 private:
  int argc_ = 1;
  char name_[16] = "sharing_tests";
  char* argv_[2] = {name_, nullptr};
  std::unique_ptr<QCoreApplication> app_;
};

[[maybe_unused]] testing::Environment* const kCoreApplication =
    testing::AddGlobalTestEnvironment(new CoreApplication);

}  // namespace
