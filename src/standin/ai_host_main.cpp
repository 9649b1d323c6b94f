// orvix-ai-host: a synthetic invited PC for trying the agent tools by hand and for the
// end-to-end tests. Serves one synthetic window over TLS on 127.0.0.1, prints its AI
// invitation as one line on standard output, and serves until standard input ends or
// SIGINT/SIGTERM arrives.
#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "posix_io/write_all.h"
#include "standin/ai_host.h"

namespace {

constexpr const char* kUsage =
    "usage: orvix-ai-host [--width 1-3840] [--height 1-2160]  (default 1280 x 800)\n";

bool parse_size(std::string_view text, std::uint32_t max, std::uint32_t& out) {
  std::uint32_t v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc{} || end != text.data() + text.size() || v < 1 || v > max) return false;
  out = v;
  return true;
}

bool parse_args(std::span<char* const> args, standin::AiHostOptions& options) {
  for (std::size_t i = 0; i < args.size(); i += 2) {
    const std::string_view name = args[i];
    if (i + 1 >= args.size()) return false;
    const std::string_view value = args[i + 1];
    if (name == "--width") {
      if (!parse_size(value, 3840, options.width)) return false;
    } else if (name == "--height") {
      if (!parse_size(value, 2160, options.height)) return false;
    } else {
      return false;
    }
  }
  return true;
}

// Blocks until standard input ends (or fails) or one of the signals in `signal_fd` arrives.
void wait_for_end(int signal_fd) {
  char sink[4096];
  pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {signal_fd, POLLIN, 0}};
  for (;;) {
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[1].revents != 0) return;
    if (fds[0].revents != 0) {
      const ssize_t n = ::read(STDIN_FILENO, sink, sizeof sink);
      if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) return;
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  standin::AiHostOptions options;
  options.width = 1280;
  options.height = 800;
  const std::span<char* const> all(argv, static_cast<std::size_t>(argc));
  if (all.empty() || !parse_args(all.subspan(1), options)) {
    posix_io::write_all(STDERR_FILENO, kUsage);
    return 2;
  }

  // Taken as file-descriptor events, so blocked before the host starts its threads (they
  // inherit the mask) and a signal ends the program through the normal shutdown.
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGINT);
  sigaddset(&stop, SIGTERM);
  ::pthread_sigmask(SIG_BLOCK, &stop, nullptr);
  ::signal(SIGPIPE, SIG_IGN);
  const int signal_fd = ::signalfd(-1, &stop, SFD_CLOEXEC);
  if (signal_fd < 0) {
    posix_io::write_all(STDERR_FILENO, "Error: signalfd failed\n");
    return 1;
  }

  std::unique_ptr<standin::AiHost> host = standin::AiHost::start(options);
  if (!host) {
    posix_io::write_all(STDERR_FILENO, "Error: could not start the host on 127.0.0.1\n");
    return 1;
  }
  if (!posix_io::write_all(STDOUT_FILENO, host->invitation() + "\n")) return 1;

  wait_for_end(signal_fd);
  host.reset();
  ::close(signal_fd);
  return 0;
}
