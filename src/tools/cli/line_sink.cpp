#include "tools/cli/line_sink.h"

#include <unistd.h>

#include <cerrno>

#include "net/os_error.h"

namespace cli {

net::Status FdSink::write_line(std::string_view line) {
  while (!line.empty()) {
    const ssize_t n = ::write(fd_, line.data(), line.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return net::os_error(errno, "write to standard output failed");
    }
    line.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

}  // namespace cli
