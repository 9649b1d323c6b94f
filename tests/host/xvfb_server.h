// A private X server for a test: Xvfb on a display number it picks itself (-displayfd),
// listening on no TCP port and never resetting when its last client leaves (a reset would
// refuse the next connection for a moment), stopped when the object goes away.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

extern char** environ;

namespace hosttest {

class XvfbServer {
 public:
  // `screen` as Xvfb takes it: "640x480x24"; `extra` more arguments ("-extension",
  // "Composite").
  explicit XvfbServer(const std::string& screen = "640x480x24",
                      const std::vector<std::string>& extra = {}) {
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 3);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::string screen_arg = screen;
    std::vector<const char*> argv = {"Xvfb",      "-displayfd", "3",
                                     "-screen",   "0",          screen_arg.c_str(),
                                     "-nolisten", "tcp",        "-noreset"};
    for (const std::string& arg : extra) argv.push_back(arg.c_str());
    argv.push_back(nullptr);
    if (posix_spawnp(&pid_, "Xvfb", &actions, nullptr, const_cast<char* const*>(argv.data()),
                     environ) != 0) {
      pid_ = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    close(pipe_fds[1]);
    char text[16] = {};
    std::size_t got = 0;
    while (pid_ > 0 && got + 1 < sizeof text) {
      const ssize_t n = read(pipe_fds[0], text + got, 1);
      if (n <= 0 || text[got] == '\n') break;
      ++got;
    }
    close(pipe_fds[0]);
    if (got > 0) display_ = ":" + std::string(text, got);
  }
  // Asked to end again every half second: a request that arrives just before the server
  // goes to sleep may wait for its next timer, minutes away. Killed after ten seconds.
  ~XvfbServer() {
    if (pid_ <= 0) return;
    int status = 0;
    for (int i = 0; i < 200; ++i) {
      if (i % 10 == 0) kill(pid_, SIGTERM);
      if (waitpid(pid_, &status, WNOHANG) == pid_) return;
      usleep(50'000);
    }
    kill(pid_, SIGKILL);
    waitpid(pid_, &status, 0);
  }
  XvfbServer(const XvfbServer&) = delete;
  XvfbServer& operator=(const XvfbServer&) = delete;

  // ":N", or empty when the server did not start.
  const std::string& display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

}  // namespace hosttest
