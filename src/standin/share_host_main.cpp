// orvix-share-host: the synthetic sharing PC as a program, for viewing it by hand in
// Velmora. Serves a 1280 × 800 synthetic desktop on 127.0.0.1, prints its loopback
// endpoint ("orvix://127.0.0.1:PORT#TOKEN") as one line on standard output, keeps a
// corner of the picture changing twice a second, and serves until standard input ends.
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <memory>

#include "standin/share_host.h"

int main() {
  ::signal(SIGPIPE, SIG_IGN);
  standin::ShareHostOptions options;
  options.width = 1280;
  options.height = 800;
  std::unique_ptr<standin::ShareHost> host = standin::ShareHost::start(options);
  if (!host) {
    std::fputs("Error: could not start the sharing host on 127.0.0.1\n", stderr);
    return 1;
  }
  std::printf("%s\n", host->loopback_endpoint().c_str());
  std::fflush(stdout);
  for (std::uint32_t tick = 1;; ++tick) {
    pollfd input = {STDIN_FILENO, POLLIN, 0};
    const int ready = ::poll(&input, 1, 500);
    if (ready > 0) {
      char sink[256];
      if (::read(STDIN_FILENO, sink, sizeof sink) <= 0) break;  // input ended
    } else if (ready == 0) {
      host->scribble({.x = 40, .y = 40, .w = 160, .h = 90}, tick);
    }
  }
  return 0;
}
