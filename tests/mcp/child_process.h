// Test helper: a child program with its three standard streams on pipes. Reads wait with a
// time limit so a stuck child fails the test instead of hanging it.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

extern char** environ;

namespace mcp_test {

class ChildProcess {
 public:
  // Starts `program` with `args` (after the program name); false when it cannot start.
  // With `close_output`, the program starts with its standard output closed.
  bool start(const std::string& program, const std::vector<std::string>& args,
             bool close_output = false) {
    ::signal(SIGPIPE, SIG_IGN);  // a child that exits early is a write failure here
    int in[2], out[2], err[2];
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0 ||
        ::pipe2(err, O_CLOEXEC) != 0) {
      return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    if (close_output) {
      posix_spawn_file_actions_addclose(&actions, STDOUT_FILENO);
    } else {
      posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    }
    posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    std::vector<std::string> all{program};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    const int rc = ::posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The read end of the input stays open here too: writes never fail because the child
    // exited early, and what it left unread can be counted.
    in_read_ = in[0];
    ::close(out[1]);
    ::close(err[1]);
    in_ = in[1];
    out_ = out[0];
    err_ = err[0];
    return rc == 0;
  }

  ~ChildProcess() {
    close_input();
    if (pid_ > 0 && !exit_code_) {
      ::kill(pid_, SIGKILL);
      int status = 0;
      ::waitpid(pid_, &status, 0);
    }
    if (in_read_ >= 0) ::close(in_read_);
    if (out_ >= 0) ::close(out_);
    if (err_ >= 0) ::close(err_);
  }

  bool write(std::string_view bytes) {
    while (!bytes.empty()) {
      const ssize_t n = ::write(in_, bytes.data(), bytes.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
  }

  void close_input() {
    if (in_ >= 0) ::close(in_);
    in_ = -1;
  }

  // Bytes written to the input that nobody has read.
  std::size_t unread_input() const {
    int pending = 0;
    if (::ioctl(in_read_, FIONREAD, &pending) != 0) return 0;
    return static_cast<std::size_t>(pending);
  }

  // One line from standard output without its line feed; nothing on end or time-out.
  std::optional<std::string> read_line(std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    for (;;) {
      const std::size_t lf = out_buffer_.find('\n');
      if (lf != std::string::npos) {
        std::string line = out_buffer_.substr(0, lf);
        out_buffer_.erase(0, lf + 1);
        return line;
      }
      if (!fill(out_, out_buffer_, limit)) return std::nullopt;
    }
  }

  // Everything left on standard output, then on standard error, until the child closes them.
  std::string rest_of_output(std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    while (fill(out_, out_buffer_, limit)) {
    }
    return std::exchange(out_buffer_, {});
  }
  std::string error_output(std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    while (fill(err_, err_buffer_, limit)) {
    }
    return err_buffer_;
  }

  // The exit status (-1 for a signal or a time-out).
  int wait(std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    if (exit_code_) return *exit_code_;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
      int status = 0;
      const pid_t done = ::waitpid(pid_, &status, WNOHANG);
      if (done == pid_) {
        exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return *exit_code_;
      }
      if (std::chrono::steady_clock::now() > deadline) return -1;
      ::usleep(2000);
    }
  }

 private:
  static bool fill(int fd, std::string& buffer, std::chrono::milliseconds limit) {
    pollfd p{fd, POLLIN, 0};
    const int ready = ::poll(&p, 1, static_cast<int>(limit.count()));
    if (ready <= 0) return false;
    char chunk[65536];
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n <= 0) return false;
    buffer.append(chunk, static_cast<std::size_t>(n));
    return true;
  }

  pid_t pid_ = -1;
  int in_ = -1;
  int in_read_ = -1;
  int out_ = -1;
  int err_ = -1;
  std::string out_buffer_;
  std::string err_buffer_;
  std::optional<int> exit_code_;
};

}  // namespace mcp_test
