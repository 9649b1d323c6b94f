// The request lines of a session, read from a byte source a piece at a time: no line is
// ever held whole. A line feed ends a line, and a carriage return before it is dropped.
// Every byte must be UTF-8 (else the read fails). A line of more than kMaxLineBytes (far
// above any valid request) is read through to its end and reported as oversized; its
// bytes are not kept. Other lines go through a RequestParser as they arrive, so a line
// costs the value kept from it, never a tree of the whole text.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include <nlohmann/json.hpp>

#include "net/channel.h"
#include "net/io_result.h"
#include "tools/cli/request_parser.h"

namespace cli {

inline constexpr std::size_t kMaxLineBytes = 16 * 1024 * 1024;  // line feed and CR not counted

class RequestLines {
 public:
  // Reads from `input`, which must outlive this reader; bytes are buffered here.
  explicit RequestLines(net::ByteSource& input);

  struct Line {
    enum class Kind {
      end,        // the input ended before a line began
      quit,       // the line "quit"
      request,    // `request` holds the kept value, or null for a line that is not JSON
      oversized,  // more than kMaxLineBytes
    };
    Kind kind = Kind::end;
    nlohmann::json request;
  };

  // The next line; a failure of the source, or bytes that are not UTF-8, is returned.
  net::Result<Line> next();

 private:
  // The UTF-8 check of a line that arrives in pieces: a character cut by the end of a
  // piece is checked once its last byte has come.
  class Utf8Check {
   public:
    bool feed(const std::uint8_t* p, std::size_t n);
    // Whether the line ended on a character boundary; ready for the next line.
    bool finish();

   private:
    std::array<std::uint8_t, 4> carry_{};
    std::size_t carried_ = 0;
    std::size_t needed_ = 0;  // length of the carried character
  };

  net::ByteSource& input_;
  std::vector<std::uint8_t> buffer_;
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  RequestParser parser_;
  Utf8Check utf8_;
};

}  // namespace cli
