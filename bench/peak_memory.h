// Peak memory of one piece of work, measured in a forked child: the child frees what it
// can, restarts the kernel's peak counter, runs the work, and reports its peak resident
// set less the resident set it started from.
#pragma once

#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <optional>
#include <string>

namespace bench {

// A value of /proc/self/status in KiB ("VmRSS:", "VmHWM:"), or -1.
inline long status_kib(const char* key) {
  std::ifstream status("/proc/self/status");
  std::string word;
  while (status >> word) {
    if (word == key) {
      long kib = 0;
      status >> kib;
      return kib;
    }
  }
  return -1;
}

// The growth of the resident set's peak while `work` runs in a child, in MiB; nothing when
// the child could not run or `work` returned false.
inline std::optional<double> peak_growth_mib(const std::function<bool()>& work) {
  int fds[2];
  if (::pipe(fds) != 0) return std::nullopt;
  const pid_t child = ::fork();
  if (child == 0) {
    ::malloc_trim(0);  // memory the parent's heap kept would hide the growth
    {
      std::ofstream clear("/proc/self/clear_refs");
      clear << "5";  // the peak starts again from the current resident set
    }
    long result[2] = {status_kib("VmRSS:"), -1};
    if (work()) result[1] = status_kib("VmHWM:");
    [[maybe_unused]] const ssize_t n = ::write(fds[1], result, sizeof result);
    ::_exit(0);
  }
  long result[2] = {-1, -1};
  [[maybe_unused]] const ssize_t n = ::read(fds[0], result, sizeof result);
  ::waitpid(child, nullptr, 0);
  ::close(fds[0]);
  ::close(fds[1]);
  if (child < 0 || result[1] < 0) return std::nullopt;
  return static_cast<double>(result[1] - result[0]) / 1024.0;
}

}  // namespace bench
