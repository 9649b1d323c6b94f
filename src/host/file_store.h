// A file being received into a folder the user chose: its bytes go to a nameless temporary
// file in that folder (or a hidden ".velmora-*.part" one where the file system cannot make
// nameless ones), hashed as they arrive, and reach their name only by publish(), a hard
// link that fails rather than replace an existing file. Until then, and when dropped
// unpublished, nothing under the chosen name exists or is touched. One thread.
#pragma once

#include <array>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "digest/digest.h"
#include "host/file_wire.h"
#include "result/result.h"

namespace host {

class ReceivedFile {
 public:
  // A temporary file for `name` (checked with safeFileName) in the folder `dir` (an
  // absolute path without NUL). invalid: no such folder or a bad name; exists: the name is taken;
  // publish: no file can be made there.
  static result::Result<std::unique_ptr<ReceivedFile>, TransferError> create(
      const std::string& dir, const std::string& name);
  ~ReceivedFile();  // removes the temporary file when not published
  ReceivedFile(const ReceivedFile&) = delete;
  ReceivedFile& operator=(const ReceivedFile&) = delete;

  // Appends and hashes `bytes`; false when the system refused the write.
  bool append(std::span<const std::uint8_t> bytes);
  std::uint64_t written() const { return written_; }
  // The SHA-256 of everything appended; call once, before publish().
  digest::Digest digest() { return hash_.finish(); }
  // Syncs the bytes and links them under the name. exists: the name was taken meanwhile
  // (the other file is left as it is); publish: the link or the sync failed.
  result::Result<void, TransferError> publish();

 private:
  ReceivedFile(int dirFd, int fd, std::string name, std::string tempName)
      : dirFd_(dirFd), fd_(fd), name_(std::move(name)), tempName_(std::move(tempName)) {}

  int dirFd_;
  int fd_;
  std::string name_;
  std::string tempName_;  // empty for a nameless temporary file
  std::uint64_t written_ = 0;
  std::uint64_t flushed_ = 0;  // written back as far as this
  bool published_ = false;
  Sha256Stream hash_;
};

// Appends chunks to a ReceivedFile on a thread of its own, so that the next chunk comes off
// the network while the last one is hashed and written; one chunk in flight. The file is
// the appender's alone while it lives. Used from one thread.
class BackgroundAppender {
 public:
  explicit BackgroundAppender(ReceivedFile& file);
  ~BackgroundAppender();  // waits for the chunk in flight
  BackgroundAppender(const BackgroundAppender&) = delete;
  BackgroundAppender& operator=(const BackgroundAppender&) = delete;

  // The buffer to fill next, kChunkBytes long.
  std::span<std::uint8_t> next() { return buffers_[fill_]; }
  // Hands the first `n` bytes of next() over; false when an earlier append failed.
  bool submit(std::size_t n);
  // Waits for the chunk in flight; false when an append failed.
  bool finish();

 private:
  void run();

  ReceivedFile& file_;
  std::array<std::vector<std::uint8_t>, 2> buffers_;
  std::size_t fill_ = 0;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::size_t flight_ = 0;  // the buffer in flight
  std::size_t flightBytes_ = 0;
  bool pending_ = false;
  bool failed_ = false;
  bool stopping_ = false;
  std::thread worker_;
};

}  // namespace host
