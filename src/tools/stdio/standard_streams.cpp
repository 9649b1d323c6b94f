#include "tools/stdio/standard_streams.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "net/os_error.h"

namespace standard_streams {

net::Status open_standard_streams() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free descriptor is `fd` itself, as the ones below it are open by now.
    const int opened = ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
    if (opened < 0) return net::os_error(errno, "cannot open /dev/null");
    if (opened != fd) {
      const int placed = ::dup2(opened, fd);
      const int err = errno;
      ::close(opened);
      if (placed != fd) return net::os_error(err, "cannot open /dev/null");
    }
  }
  return {};
}

}  // namespace standard_streams
