#include "host/private_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>

#include "digest/digest.h"
#include "posix_io/write_all.h"

namespace host {

namespace {

// Closes a descriptor when it goes out of scope.
class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  // Closes now and reports whether the system accepted it.
  bool close() {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  }

 private:
  int fd_;
};

bool absolute(const char* value) { return value != nullptr && value[0] == '/'; }

// Makes `folder` and its missing parents with mode 0700; an existing one is left as it is.
bool makeFolders(const std::string& folder) {
  for (std::size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
    const std::string part = folder.substr(0, slash);
    struct stat info {};
    // A read-only file system may refuse even to make a folder that exists already.
    if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST &&
        !(::stat(part.c_str(), &info) == 0 && S_ISDIR(info.st_mode))) {
      return false;
    }
    if (slash == std::string::npos) return true;
  }
}

// The folder itself, never through a symbolic link.
result::Result<int, FileError> openFolder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd >= 0) return fd;
  switch (errno) {
    case ENOENT:
      return FileError::no_folder;
    case ELOOP:
    case ENOTDIR:
      return FileError::unsafe;
    default:
      return FileError::io;
  }
}

constexpr std::size_t kTemporarySuffix = 16;  // hexadecimal digits after the name
constexpr std::chrono::seconds kTemporaryAge{60};

// Removes temporary files of `name` that a save killed before its rename left behind:
// ".name." and 16 hexadecimal digits, regular, unchanged for a minute (so a save that
// another process runs right now keeps its own).
void sweepTemporaries(int folder, std::string_view name) {
  const int fd = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  DIR* dir = ::fdopendir(fd);
  if (dir == nullptr) {
    ::close(fd);
    return;
  }
  const std::string prefix = "." + std::string(name) + ".";
  const auto now = std::chrono::system_clock::now();
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view file(entry->d_name);
    if (file.size() != prefix.size() + kTemporarySuffix || !file.starts_with(prefix) ||
        file.find_first_not_of("0123456789abcdef", prefix.size()) != std::string_view::npos) {
      continue;
    }
    struct stat info {};
    if (::fstatat(folder, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(info.st_mode)) {
      continue;
    }
    const auto changed = std::chrono::system_clock::from_time_t(info.st_mtim.tv_sec);
    if (now - changed >= kTemporaryAge) ::unlinkat(folder, entry->d_name, 0);
  }
  ::closedir(dir);
}

// A fresh temporary file beside `name`: its descriptor and name.
result::Result<std::pair<int, std::string>, FileError> createTemporary(int folder,
                                                                       std::string_view name) {
  for (int attempt = 0; attempt < 8; ++attempt) {
    std::uint8_t random[8];
    if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) {
      return FileError::io;
    }
    const std::string temporary = "." + std::string(name) + "." + digest::to_hex(random);
    const int fd = ::openat(folder, temporary.c_str(),
                            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) return std::pair<int, std::string>(fd, std::move(temporary));
    if (errno != EEXIST) return FileError::io;
  }
  return FileError::io;
}

}  // namespace

std::string_view code(FileError e) {
  switch (e) {
    case FileError::no_folder:
      return "no_folder";
    case FileError::unsafe:
      return "unsafe";
    case FileError::too_large:
      return "too_large";
    case FileError::io:
      return "io";
  }
  return "io";
}

std::optional<std::string> libraryDataFolder() {
  const char* local = std::getenv("LOCALAPPDATA");
  if (absolute(local)) return std::string(local) + "/velmora";
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (absolute(xdg)) return std::string(xdg) + "/velmora";
  const char* home = std::getenv("HOME");
  if (absolute(home)) return std::string(home) + "/.local/share/velmora";
  return std::nullopt;
}

result::Result<std::optional<std::string>, FileError> readPrivateFile(const std::string& folder,
                                                                      std::string_view name,
                                                                      std::size_t limit) {
  auto opened = openFolder(folder);
  if (!opened) {
    if (opened.error() == FileError::no_folder) return std::optional<std::string>();
    return opened.error();
  }
  Fd dir(opened.value());
  // O_NONBLOCK: a FIFO put in the file's place must not stall the reader.
  Fd file(::openat(dir.get(), std::string(name).c_str(),
                   O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (file.get() < 0) {
    switch (errno) {
      case ENOENT:
        return std::optional<std::string>();
      case ELOOP:
      case ENXIO:
        return FileError::unsafe;
      default:
        return FileError::io;
    }
  }
  struct stat info {};
  if (::fstat(file.get(), &info) != 0) return FileError::io;
  if (!S_ISREG(info.st_mode)) return FileError::unsafe;
  // Others could read it (a copied key, say): made private before it is used; one this
  // user cannot make private is refused.
  if ((info.st_mode & 077) != 0 &&
      (info.st_uid != ::geteuid() || ::fchmod(file.get(), 0600) != 0)) {
    return FileError::unsafe;
  }
  if (static_cast<std::uint64_t>(info.st_size) > limit) return FileError::too_large;
  std::string content;
  char chunk[4096];
  for (;;) {
    const ssize_t n = ::read(file.get(), chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return FileError::io;
    if (n == 0) break;
    content.append(chunk, static_cast<std::size_t>(n));
    if (content.size() > limit) return FileError::too_large;
  }
  return std::optional<std::string>(std::move(content));
}

result::Result<void, FileError> replacePrivateFile(const std::string& folder, std::string_view name,
                                                   std::string_view bytes) {
  if (folder.empty() || folder.front() != '/' || !makeFolders(folder)) return FileError::no_folder;
  auto opened = openFolder(folder);
  if (!opened) return opened.error();
  Fd dir(opened.value());
  const std::string target(name);
  struct stat present {};
  if (::fstatat(dir.get(), target.c_str(), &present, AT_SYMLINK_NOFOLLOW) == 0) {
    if (!S_ISREG(present.st_mode)) return FileError::unsafe;
  } else if (errno != ENOENT) {
    return FileError::io;
  }
  auto created = createTemporary(dir.get(), name);
  if (!created) return created.error();
  Fd file(created.value().first);
  const std::string& temporary = created.value().second;
  // Mode 0600 whatever the umask; the rename makes the new content visible only once it
  // is on the disk, and the folder's sync makes the rename itself last.
  const bool written = ::fchmod(file.get(), 0600) == 0 && posix_io::write_all(file.get(), bytes) &&
                       ::fsync(file.get()) == 0 && file.close() &&
                       ::renameat(dir.get(), temporary.c_str(), dir.get(), target.c_str()) == 0;
  if (!written) {
    ::unlinkat(dir.get(), temporary.c_str(), 0);
    return FileError::io;
  }
  if (::fsync(dir.get()) != 0) return FileError::io;
  sweepTemporaries(dir.get(), name);
  return {};
}

}  // namespace host
