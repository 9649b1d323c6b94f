// Runs a program without arguments in this process's environment and waits for it: its
// exit status, or -1 when it could not start or ended by a signal.
#pragma once

#include <spawn.h>
#include <sys/wait.h>

#include <string>

extern char** environ;

namespace shelltest {

inline int runProgram(const std::string& program) {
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

}  // namespace shelltest
