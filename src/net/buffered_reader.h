// A read buffer in front of a byte source, for line-based protocols. Lines are read with a
// limit; bytes behind a line stay buffered for the next reader. Does not own the source.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "net/channel.h"

namespace net {

inline constexpr std::size_t kDefaultReadBuffer = 8192;

class BufferedReader {
 public:
  explicit BufferedReader(ByteSource& source, std::size_t capacity = kDefaultReadBuffer);

  // Appends to `line` the bytes up to and including the next line feed, reading at most
  // `limit` bytes. Returns the number of bytes appended: fewer than needed for a whole line
  // (no line feed at the end) means the stream ended or the limit was reached. The bytes
  // appended must be valid UTF-8, else the read fails with invalid_data.
  Result<std::size_t> read_line(std::string& line, std::size_t limit);

  // Bytes buffered but not yet consumed.
  std::size_t buffered() const { return end_ - begin_; }

  // Overwrites the whole buffer with zeros and drops what it held (the bytes read were a
  // secret).
  void wipe();

 private:
  ByteSource& source_;
  std::vector<std::uint8_t> buffer_;
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
};

// A byte source over a file descriptor (standard input, say); does not close it.
class FdSource : public ByteSource {
 public:
  explicit FdSource(int fd) : fd_(fd) {}
  Result<std::size_t> read(std::span<std::uint8_t> buf) override;

 private:
  int fd_;
};

// A byte source over bytes in memory (a stored invitation line, say).
class MemorySource : public ByteSource {
 public:
  explicit MemorySource(std::string bytes) : bytes_(std::move(bytes)) {}
  Result<std::size_t> read(std::span<std::uint8_t> buf) override;

 private:
  std::string bytes_;
  std::size_t pos_ = 0;
};

}  // namespace net
