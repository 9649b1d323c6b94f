// Byte streams: a source that can be read, and a channel that can also be written.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>

#include "net/io_result.h"

namespace net {

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Reads up to buf.size() bytes; 0 means the end of the stream.
  virtual Result<std::size_t> read(std::span<std::uint8_t> buf) = 0;
};

class Channel : public ByteSource {
 public:
  // Writes every byte or fails. A peer that has gone away is a failure, never a signal.
  virtual Status write_all(std::span<const std::uint8_t> bytes) = 0;
  virtual Status flush() = 0;

  // read() that waits at most `limit` for bytes, failing with timed_out when none came. A
  // channel without a wait of its own reads as read() does, within its own time-outs.
  virtual Result<std::size_t> read_within(std::span<std::uint8_t> buf,
                                          std::chrono::nanoseconds /*limit*/) {
    return read(buf);
  }
  // Whether bytes are waiting to be read, without waiting for any (the end of the stream
  // is not a byte). A channel that cannot tell answers false.
  virtual Result<bool> bytes_waiting() { return false; }
};

}  // namespace net
