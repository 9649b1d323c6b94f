/*
 * Writes incoming bytes to a temporary file, hashes them on the way, and names the file at the end
 * with a hard link. Opening, linking and unlinking go through the folder's descriptor, so they
 * stay in the folder first opened even if its path is renamed. BackgroundAppender runs append() on
 * a worker; pending_ tells whose turn it is with the shared state.
 */
#include "host/file_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "host/file_invite.h"

namespace host {

namespace {

constexpr std::uint64_t kWritebackBytes = std::uint64_t{8} << 20;

// Whether `name` is taken in `dirFd` by anything, a dangling link included.
bool taken(int dirFd, const std::string& name) {
  struct stat st {};
  // An error other than ENOENT also counts as taken, so a name that cannot be examined is refused.
  return ::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 || errno != ENOENT;
}

}  // namespace

result::Result<std::unique_ptr<ReceivedFile>, TransferError> ReceivedFile::create(
    const std::string& dir, const std::string& name) {
  // A NUL would cut the path short and put the file in another folder.
  if (!safeFileName(name) || dir.empty() || dir[0] != '/' || dir.find('\0') != std::string::npos) {
    return TransferError::invalid;
  }
  const int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd < 0) return TransferError::invalid;
  // This only spares the user a useless transfer; the link in publish() is what decides, since the
  // name can be taken later.
  if (taken(dirFd, name)) {
    ::close(dirFd);
    return TransferError::exists;
  }
  int fd = ::openat(dirFd, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
  std::string tempName;
  // EOPNOTSUPP comes from a file system without O_TMPFILE, EISDIR from a kernel that does not know
  // the flag. Other errors, such as a folder without write permission, would hit a named file too.
  if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
    // No nameless files here: a hidden one with a random name, made exclusively.
    tempName = ".velmora-" + randomHex64().substr(0, 16) + ".part";
    fd =
        ::openat(dirFd, tempName.c_str(), O_CREAT | O_EXCL | O_RDWR | O_NOFOLLOW | O_CLOEXEC, 0666);
  }
  if (fd < 0) {
    ::close(dirFd);
    return TransferError::publish;
  }
  return std::unique_ptr<ReceivedFile>(new ReceivedFile(dirFd, fd, name, std::move(tempName)));
}

ReceivedFile::~ReceivedFile() {
  ::close(fd_);
  if (!published_ && !tempName_.empty()) ::unlinkat(dirFd_, tempName_.c_str(), 0);
  ::close(dirFd_);
}

bool ReceivedFile::append(std::span<const std::uint8_t> bytes) {
  // The whole span is hashed before the first write, so after a false return the hash covers bytes
  // the file may lack.
  hash_.update(bytes);
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes = bytes.subspan(static_cast<std::size_t>(n));
    written_ += static_cast<std::uint64_t>(n);
  }
  // Start writing back what has arrived, so that the sync before publishing finds little
  // left to do.
  if (written_ - flushed_ >= kWritebackBytes) {
    ::sync_file_range(fd_, static_cast<off_t>(flushed_), static_cast<off_t>(written_ - flushed_),
                      SYNC_FILE_RANGE_WRITE);
    flushed_ = written_;
  }
  return true;
}

result::Result<void, TransferError> ReceivedFile::publish() {
  // The sync comes before the link, so that the name does not appear for data the disk has not
  // taken.
  if (::fdatasync(fd_) != 0) return TransferError::publish;
  int linked = 0;
  if (tempName_.empty()) {
    // A nameless file has no path to link from, so its descriptor's entry in /proc serves as one.
    // Without AT_SYMLINK_FOLLOW the link would be made to that symlink itself.
    const std::string self = "/proc/self/fd/" + std::to_string(fd_);
    linked = ::linkat(AT_FDCWD, self.c_str(), dirFd_, name_.c_str(), AT_SYMLINK_FOLLOW);
  } else {
    linked = ::linkat(dirFd_, tempName_.c_str(), dirFd_, name_.c_str(), 0);
  }
  if (linked != 0) return errno == EEXIST ? TransferError::exists : TransferError::publish;
  published_ = true;
  if (!tempName_.empty()) ::unlinkat(dirFd_, tempName_.c_str(), 0);
  ::fsync(dirFd_);
  return {};
}

BackgroundAppender::BackgroundAppender(ReceivedFile& file) : file_(file) {
  for (auto& buffer : buffers_) buffer.resize(kChunkBytes);
  worker_ = std::thread([this] { run(); });
}

BackgroundAppender::~BackgroundAppender() {
  {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return !pending_; });
    stopping_ = true;
    changed_.notify_all();
  }
  worker_.join();
}

bool BackgroundAppender::submit(std::size_t n) {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return !pending_; });
  if (failed_) return false;
  flight_ = fill_;
  flightBytes_ = n;
  pending_ = true;
  // Flips between 0 and 1: once buffer 0 is handed over, next() gives buffer 1, which the worker
  // has finished with because of the wait above.
  fill_ ^= 1;
  changed_.notify_all();
  return true;
}

bool BackgroundAppender::finish() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return !pending_; });
  return !failed_;
}

void BackgroundAppender::run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [&] { return pending_ || stopping_; });
    // pending_ is tested before stopping_ has any effect, so a chunk already handed over is still
    // written.
    if (!pending_) return;
    const std::span chunk(buffers_[flight_].data(), flightBytes_);
    // Hashing and writing run unlocked so the caller can fill the other buffer; flight_ and
    // flightBytes_ stay put because submit() waits while pending_ is set.
    lock.unlock();
    const bool ok = file_.append(chunk);
    lock.lock();
    failed_ = failed_ || !ok;
    pending_ = false;
    changed_.notify_all();
  }
}

}  // namespace host
