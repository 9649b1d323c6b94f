// The program itself, started from a program folder of its own: a missing data/app.so, or
// one without the application's entry, ends it with exit code 4.
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <string>

#include "host/temp_folder.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

int runProgram(const std::string& program) {
  const char* argv[] = {program.c_str(), nullptr};
  pid_t pid = -1;
  if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, const_cast<char* const*>(argv),
                  environ) != 0) {
    return -1;
  }
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

TEST(ExitCodeTest, NoApplicationOrNoEntryEndsWithFour) {
  struct Case {
    const char* what;
    const char* application;  // copied to data/app.so, or none
  };
  const Case cases[] = {{"no app.so", nullptr},
                        {"app.so without entry", VELMORA_FAKE_APP_NO_ENTRY}};
  for (const Case& c : cases) {
    hosttest::TempFolder folder;
    ASSERT_FALSE(folder.path().empty());
    const fs::path program = fs::path(folder.path()) / "Velmora";
    fs::copy_file(VELMORA_EXE, program);
    if (c.application != nullptr) {
      fs::create_directory(fs::path(folder.path()) / "data");
      fs::copy_file(c.application, fs::path(folder.path()) / "data" / "app.so");
    }
    EXPECT_EQ(runProgram(program.string()), 4) << c.what;
  }
}

}  // namespace
