#include "tools/cli/output_file.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <random>
#include <string_view>

#include "net/os_error.h"

namespace cli {

namespace {

constexpr int kNameAttempts = 100;
constexpr int kMaxLinks = 40;  // as the kernel's own limit on a chain of links
constexpr mode_t kNewFileMode = 0600;
constexpr mode_t kPermissionBits = 0777;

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

net::Status write_all(int fd, std::span<const std::uint8_t> bytes, const std::string& path) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return failed("cannot write", path);
    done += static_cast<std::size_t>(n);
  }
  return {};
}

// The name at the end of the chain of symbolic links that starts at `path` (the path
// itself when it is no link). The last name need not exist.
net::Result<std::string> resolve_links(std::string path) {
  for (int hop = 0; hop <= kMaxLinks; ++hop) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
      if (errno == ENOENT) return path;
      return failed("cannot look at", path);
    }
    if (!S_ISLNK(st.st_mode)) return path;
    char target[PATH_MAX];
    const ssize_t n = ::readlink(path.c_str(), target, sizeof target);
    if (n < 0) return failed("cannot read the link", path);
    if (static_cast<std::size_t>(n) == sizeof target) {
      errno = ENAMETOOLONG;
      return failed("cannot read the link", path);
    }
    const std::string_view next(target, static_cast<std::size_t>(n));
    if (next.front() == '/') {
      path = std::string(next);
    } else {
      const std::size_t slash = path.rfind('/');
      path = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) +
             std::string(next);
    }
  }
  errno = ELOOP;
  return failed("cannot follow the links of", path);
}

// Opens an existing non-regular file (or a regular one in place) and writes into it. With
// `truncate`, a regular file is cut to the bytes written.
net::Status write_into(const std::string& path, std::span<const std::uint8_t> bytes,
                       bool truncate) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return failed("cannot open", path);
  net::Status status = write_all(fd, bytes, path);
  if (status && truncate) {
    if (::ftruncate(fd, static_cast<off_t>(bytes.size())) != 0) {
      status = failed("cannot truncate", path);
    } else if (::fsync(fd) != 0) {
      status = failed("cannot sync", path);
    }
  }
  if (::close(fd) != 0 && status) status = failed("cannot close", path);
  return status;
}

// The temporary-and-rename replace of `path` (no link). `old` is the file being replaced,
// or nothing for a new file.
net::Status replace(const std::string& path, std::span<const std::uint8_t> bytes,
                    const std::optional<struct stat>& old) {
  std::random_device entropy;
  std::string temporary;
  int fd = -1;
  for (int attempt = 0; fd < 0 && attempt < kNameAttempts; ++attempt) {
    temporary = temporary_beside(path, entropy());
    fd =
        ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, kNewFileMode);
    if (fd < 0 && errno != EEXIST) return failed("cannot create a file beside", path);
  }
  if (fd < 0) return failed("cannot create a file beside", path);

  net::Status status;
  if (old) {
    // Best effort for the owner: only a privileged process may give a file away.
    if (::fchown(fd, old->st_uid, old->st_gid) != 0) {
      (void)::fchown(fd, static_cast<uid_t>(-1), old->st_gid);
    }
    if (::fchmod(fd, old->st_mode & kPermissionBits) != 0)
      status = failed("cannot set the mode of", temporary);
  }
  if (status) status = write_all(fd, bytes, temporary);
  if (status && ::fsync(fd) != 0) status = failed("cannot sync", temporary);
  if (::close(fd) != 0 && status) status = failed("cannot close", temporary);
  if (status && ::rename(temporary.c_str(), path.c_str()) != 0) {
    status = failed("cannot replace", path);
  }
  if (!status) ::unlink(temporary.c_str());
  return status;
}

bool same_file(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

net::Status write_output_file(const std::string& path, std::span<const std::uint8_t> bytes) {
  if (path.empty() || path.back() == '/') {
    return net::IoError{net::ErrorKind::invalid_input, "not a file name: " + path};
  }
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    if (errno != ENOENT) return failed("cannot look at", path);
    net::Result<std::string> resolved = resolve_links(path);
    if (!resolved) return resolved.error();
    return replace(resolved.value(), bytes, std::nullopt);
  }
  struct stat out {};
  if (::fstat(STDOUT_FILENO, &out) == 0 && same_file(st, out)) {
    return write_all(STDOUT_FILENO, bytes, path);
  }
  if (!S_ISREG(st.st_mode)) return write_into(path, bytes, false);
  if (st.st_nlink > 1) return write_into(path, bytes, true);
  net::Result<std::string> resolved = resolve_links(path);
  if (!resolved) return resolved.error();
  return replace(resolved.value(), bytes, st);
}

}  // namespace cli
