// The program itself, started from a program folder of its own: a missing data/app.so, or
// one without the application's entry, ends it with exit code 4.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "shell/run_program.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

TEST(ExitCodeTest, NoApplicationOrNoEntryEndsWithFour) {
  struct Case {
    const char* what;
    const char* application;  // copied to data/app.so, or none
  };
  const Case cases[] = {{"no app.so", nullptr},
                        {"app.so without entry", VELMORA_FAKE_APP_NO_ENTRY}};
  for (const Case& c : cases) {
    test_support::TempFolder folder;
    ASSERT_FALSE(folder.path().empty());
    const fs::path program = fs::path(folder.path()) / "Velmora";
    fs::copy_file(VELMORA_EXE, program);
    if (c.application != nullptr) {
      fs::create_directory(fs::path(folder.path()) / "data");
      fs::copy_file(c.application, fs::path(folder.path()) / "data" / "app.so");
    }
    EXPECT_EQ(shelltest::runProgram(program.string()), 4) << c.what;
  }
}

}  // namespace
