#include "cli_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>

namespace cli_test {

namespace {

constexpr std::size_t kMaxInput = 60000;  // below the 64 KiB pipe buffer
constexpr int kTimeoutMs = 60000;

bool write_all(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

void scrub(std::string& text, const std::vector<std::string>& secrets, bool& leaked) {
  for (const std::string& secret : secrets) {
    if (secret.empty()) continue;
    for (std::size_t at = text.find(secret); at != std::string::npos; at = text.find(secret, at)) {
      text.replace(at, secret.size(), "<secret>");
      leaked = true;
    }
  }
}

}  // namespace

CliRun run_cli(const std::vector<std::string>& args, const std::string& input,
               const CliOptions& options) {
  CliRun run;
  if (input.size() > kMaxInput) return run;
  int in[2], out[2], err[2];
  if (::pipe2(in, O_CLOEXEC) != 0) return run;
  if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) return run;
  if (!write_all(in[1], input)) return run;
  ::close(in[1]);

  std::vector<std::string> argv_text{ORVIX_CLI_PATH};
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);

  const pid_t pid = ::fork();
  if (pid == 0) {
    // Only async-signal-safe calls until exec: the test process has threads.
    ::dup2(in[0], STDIN_FILENO);
    if (options.output == Output::pipe) {
      ::dup2(out[1], STDOUT_FILENO);
    } else if (options.output == Output::closed) {
      ::close(STDOUT_FILENO);
    } else {
      int broken[2];
      if (::pipe(broken) != 0) ::_exit(127);
      ::dup2(broken[1], STDOUT_FILENO);
      ::close(broken[0]);
      ::close(broken[1]);
    }
    ::dup2(err[1], STDERR_FILENO);
    if (options.file_size_limit >= 0) {
      const rlimit limit{static_cast<rlim_t>(options.file_size_limit),
                         static_cast<rlim_t>(options.file_size_limit)};
      ::setrlimit(RLIMIT_FSIZE, &limit);
      ::signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails instead of killing
    }
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(out[1]);
  ::close(err[1]);
  if (pid < 0) return run;

  std::array<pollfd, 2> fds{{{out[0], POLLIN, 0}, {err[0], POLLIN, 0}}};
  std::string* sinks[2] = {&run.out, &run.err};
  int open_streams = 2;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kTimeoutMs);
  while (open_streams > 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      ::kill(pid, SIGKILL);
      break;
    }
    const int ready = ::poll(fds.data(), fds.size(), static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) break;
    for (std::size_t i = 0; i < fds.size(); ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buf[65536];
      const ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
      if (n > 0) {
        sinks[i]->append(buf, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        ::close(fds[i].fd);
        fds[i].fd = -1;
        --open_streams;
      }
    }
  }
  for (const pollfd& p : fds) {
    if (p.fd >= 0) ::close(p.fd);
  }
  int wstatus = 0;
  while (::waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
  }
  run.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;

  ::fcntl(in[0], F_SETFL, O_NONBLOCK);
  char buf[65536];
  for (ssize_t n; (n = ::read(in[0], buf, sizeof buf)) > 0;) {
    run.unread.append(buf, static_cast<std::size_t>(n));
  }
  ::close(in[0]);
  scrub(run.out, options.secrets, run.leaked);
  scrub(run.err, options.secrets, run.leaked);
  return run;
}

}  // namespace cli_test
