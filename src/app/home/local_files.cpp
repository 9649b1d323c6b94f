#include "app/home/local_files.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "posix_io/write_all.h"

namespace home {
namespace {

bool absolute(const char* value) { return value != nullptr && value[0] == '/'; }

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

std::string parentOf(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos || slash == 0 ? std::string("/") : path.substr(0, slash);
}

// Makes `folder` and its missing parents (mode 0700).
bool makeFolders(const std::string& folder) {
  struct stat st {};
  if (::stat(folder.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
  if (folder.size() > 1 && !makeFolders(parentOf(folder))) return false;
  return ::mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST;
}

void syncFolder(const std::string& folder) {
  Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() >= 0) ::fsync(dir.get());
}

// Writes and syncs `bytes` into a fresh temporary file beside `path`; its name, or empty.
std::string writeTemporary(const std::string& path, std::string_view bytes) {
  if (!makeFolders(parentOf(path))) return {};
  for (int attempt = 0; attempt < 8; ++attempt) {
    std::uint64_t random = 0;
    if (::getrandom(&random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) return {};
    char suffix[24];
    std::snprintf(suffix, sizeof suffix, ".%016llx.tmp", static_cast<unsigned long long>(random));
    const std::string temporary = path + suffix;
    Fd fd(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (fd.get() < 0) {
      if (errno == EEXIST) continue;
      return {};
    }
    if (posix_io::write_all(fd.get(), bytes) && ::fsync(fd.get()) == 0) return temporary;
    ::unlink(temporary.c_str());
    return {};
  }
  return {};
}

}  // namespace

std::optional<std::string> velmoraFolder() {
  for (const char* name : {"LOCALAPPDATA", "XDG_DATA_HOME"}) {
    const char* value = std::getenv(name);
    if (absolute(value)) return std::string(value) + "/.velmora";
  }
  const char* homeDir = std::getenv("HOME");
  if (absolute(homeDir)) return std::string(homeDir) + "/.local/share/.velmora";
  return std::nullopt;
}

FileStatus readSmallFile(const std::string& path, std::size_t limit, std::string& out) {
  // O_NONBLOCK: a FIFO in the file's place must not stall the UI.
  Fd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (fd.get() < 0) return errno == ENOENT ? FileStatus::missing : FileStatus::failed;
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return FileStatus::failed;
  if (static_cast<std::uint64_t>(st.st_size) > limit) return FileStatus::too_large;
  std::string bytes(limit + 1, '\0');
  std::size_t got = 0;
  while (got < bytes.size()) {
    const ssize_t n = ::read(fd.get(), bytes.data() + got, bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return FileStatus::failed;
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  if (got > limit) return FileStatus::too_large;  // grew while being read
  bytes.resize(got);
  out = std::move(bytes);
  return FileStatus::ok;
}

FileStatus replaceFile(const std::string& path, std::string_view bytes) {
  const std::string temporary = writeTemporary(path, bytes);
  if (temporary.empty()) return FileStatus::failed;
  if (::rename(temporary.c_str(), path.c_str()) != 0) {
    ::unlink(temporary.c_str());
    return FileStatus::failed;
  }
  syncFolder(parentOf(path));
  return FileStatus::ok;
}

FileStatus createOnce(const std::string& path, std::string_view bytes) {
  const std::string temporary = writeTemporary(path, bytes);
  if (temporary.empty()) return FileStatus::failed;
  const int linked = ::link(temporary.c_str(), path.c_str());
  const int error = errno;
  ::unlink(temporary.c_str());
  if (linked != 0) return error == EEXIST ? FileStatus::exists : FileStatus::failed;
  syncFolder(parentOf(path));
  return FileStatus::ok;
}

}  // namespace home
