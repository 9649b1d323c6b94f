// Where a session's reply lines go: each line is written whole and flushed before the
// next request is read. FdSink writes straight to a file descriptor (standard output);
// tests collect the lines in memory.
#pragma once

#include <string>
#include <string_view>

#include "net/io_result.h"

namespace cli {

class LineSink {
 public:
  virtual ~LineSink() = default;
  // Writes `line` (its line feed included) and flushes it.
  virtual net::Status write_line(std::string_view line) = 0;
};

// Unbuffered writes to a descriptor it does not own.
class FdSink : public LineSink {
 public:
  explicit FdSink(int fd) : fd_(fd) {}
  net::Status write_line(std::string_view line) override;

 private:
  int fd_;
};

// Appends every line to a text.
class StringSink : public LineSink {
 public:
  net::Status write_line(std::string_view line) override {
    text += line;
    return {};
  }
  std::string text;
};

}  // namespace cli
