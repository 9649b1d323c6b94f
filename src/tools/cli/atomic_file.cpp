#include "tools/cli/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <random>
#include <string_view>

#include "net/os_error.h"

namespace cli {

namespace {

constexpr int kNameAttempts = 100;

// "dir/.name.XXXXXXXX.tmp" beside "dir/name".
std::string temporary_beside(const std::string& path, std::uint32_t salt) {
  const std::size_t slash = path.rfind('/');
  const std::size_t base = slash == std::string::npos ? 0 : slash + 1;
  constexpr char kHex[] = "0123456789abcdef";
  std::string suffix(8, '0');
  for (std::size_t i = 0; i < suffix.size(); ++i) suffix[i] = kHex[(salt >> (4 * i)) & 0xFu];
  return path.substr(0, base) + "." + path.substr(base) + "." + suffix + ".tmp";
}

// The failure of the call that just set errno.
net::IoError failed(std::string_view what, const std::string& path) {
  const int err = errno;
  std::string text(what);
  text += ' ';
  text += path;
  return net::os_error(err, text);
}

}  // namespace

net::Status write_file_atomically(const std::string& path, std::span<const std::uint8_t> bytes) {
  if (path.empty() || path.back() == '/') {
    return net::IoError{net::ErrorKind::invalid_input, "not a file name: " + path};
  }
  std::random_device entropy;
  std::string temporary;
  int fd = -1;
  for (int attempt = 0; fd < 0 && attempt < kNameAttempts; ++attempt) {
    temporary = temporary_beside(path, entropy());
    fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) return failed("cannot create a file beside", path);
  }
  if (fd < 0) return failed("cannot create a file beside", path);

  net::IoError error;
  bool ok = true;
  std::size_t done = 0;
  while (ok && done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = failed("cannot write", temporary);
      ok = false;
    } else {
      done += static_cast<std::size_t>(n);
    }
  }
  if (ok && ::fsync(fd) != 0) {
    error = failed("cannot sync", temporary);
    ok = false;
  }
  if (::close(fd) != 0 && ok) {
    error = failed("cannot close", temporary);
    ok = false;
  }
  if (ok && ::rename(temporary.c_str(), path.c_str()) != 0) {
    error = failed("cannot replace", path);
    ok = false;
  }
  if (!ok) {
    ::unlink(temporary.c_str());
    return error;
  }
  return {};
}

}  // namespace cli
