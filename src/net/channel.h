// Byte streams: a source that can be read, and a channel that can also be written.
#pragma once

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
};

}  // namespace net
