/*
 * Serves lines from a byte source through a fixed-size buffer, and implements sources over a file
 * descriptor and over memory. read_line uses up the bytes between begin_ and end_ before asking
 * the source for more, so whatever follows a line feed waits for the next call. A failed call
 * restores the line's former length, but the bytes it consumed are not put back.
 */
#include "net/buffered_reader.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <simdjson.h>

#include "net/os_error.h"

namespace net {

// At least one byte, since a read into an empty buffer would give 0 and pass for the end of the
// stream.
BufferedReader::BufferedReader(ByteSource& source, std::size_t capacity)
    : source_(source), buffer_(std::max<std::size_t>(capacity, 1)) {}

void BufferedReader::wipe() {
  explicit_bzero(buffer_.data(), buffer_.size());
  begin_ = end_ = 0;
}

Result<std::size_t> BufferedReader::read_line(std::string& line, std::size_t limit) {
  const std::size_t start = line.size();
  std::size_t appended = 0;
  bool found = false;
  while (!found && appended < limit) {
    if (begin_ == end_) {
      begin_ = end_ = 0;
      Result<std::size_t> got = source_.read(std::span<std::uint8_t>(buffer_));
      if (!got) {
        line.resize(start);
        return got.error();
      }
      if (got.value() == 0) break;  // end of stream
      end_ = std::min(got.value(), buffer_.size());
    }
    const std::uint8_t* from = buffer_.data() + begin_;
    std::size_t take = std::min(end_ - begin_, limit - appended);
    if (const void* lf = std::memchr(from, '\n', take)) {
      take = static_cast<std::size_t>(static_cast<const std::uint8_t*>(lf) - from) + 1;
      found = true;
    }
    // std::string grows geometrically, so a long line costs amortised linear copying and
    // at most about twice its size in capacity.
    line.append(reinterpret_cast<const char*>(from), take);
    begin_ += take;
    appended += take;
  }
  // Checked once over all the appended bytes, because a character may straddle two buffer fills. A
  // limit that cuts a character in half therefore gives invalid_data.
  if (!simdjson::validate_utf8(line.data() + start, appended)) {
    line.resize(start);
    return IoError{ErrorKind::invalid_data, "stream did not contain valid UTF-8"};
  }
  return appended;
}

Result<std::size_t> FdSource::read(std::span<std::uint8_t> buf) {
  for (;;) {
    const ssize_t n = ::read(fd_, buf.data(), buf.size());
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno != EINTR) return os_error(errno, "read failed");
  }
}

Result<std::size_t> MemorySource::read(std::span<std::uint8_t> buf) {
  const std::size_t n = std::min(buf.size(), bytes_.size() - pos_);
  if (n == 0) return std::size_t{0};
  std::memcpy(buf.data(), bytes_.data() + pos_, n);
  pos_ += n;
  return n;
}

}  // namespace net
