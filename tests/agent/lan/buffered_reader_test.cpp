#include "net/buffered_reader.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Hands out its bytes at most `chunk` at a time, then optionally fails.
class ChunkedSource : public net::ByteSource {
 public:
  ChunkedSource(std::string bytes, std::size_t chunk, bool fail_at_end = false)
      : bytes_(std::move(bytes)), chunk_(chunk), fail_at_end_(fail_at_end) {}
  net::Result<std::size_t> read(std::span<std::uint8_t> buf) override {
    const std::size_t n = std::min({buf.size(), chunk_, bytes_.size() - pos_});
    if (n == 0 && fail_at_end_) return net::IoError{net::ErrorKind::timed_out, "read timed out"};
    std::memcpy(buf.data(), bytes_.data() + pos_, n);
    pos_ += n;
    return n;
  }

 private:
  std::string bytes_;
  std::size_t chunk_;
  std::size_t pos_ = 0;
  bool fail_at_end_;
};

struct LineCase {
  const char* name;
  std::string input;
  std::size_t chunk;
  std::size_t capacity;
  std::size_t limit;
  std::vector<std::string> lines;  // successive read_line results until one returns 0
};

TEST(BufferedReader, ReadsLinesAcrossChunksAndBufferEdges) {
  const std::vector<LineCase> cases = {
      {"whole lines", "ab\ncd\n", 100, 8192, 100, {"ab\n", "cd\n"}},
      {"tiny buffer", "abcdef\ngh\n", 100, 3, 100, {"abcdef\n", "gh\n"}},
      {"one byte reads", "ab\ncd\n", 1, 8192, 100, {"ab\n", "cd\n"}},
      {"no final line feed", "ab\ncd", 2, 4, 100, {"ab\n", "cd"}},
      {"limit splits a line", "abcdef\n", 100, 8192, 4, {"abcd", "ef\n"}},
      {"limit ends on the line feed", "abc\nd\n", 100, 8192, 4, {"abc\n", "d\n"}},
      {"multi-byte text split by reads",
       "h\xc3\xa9llo \xe2\x82\xac\n",
       1,
       2,
       100,
       {"h\xc3\xa9llo \xe2\x82\xac\n"}},
      {"empty stream", "", 100, 8192, 100, {}},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.name);
    ChunkedSource source(c.input, c.chunk);
    net::BufferedReader reader(source, c.capacity);
    std::vector<std::string> got;
    for (;;) {
      std::string line;
      net::Result<std::size_t> n = reader.read_line(line, c.limit);
      ASSERT_TRUE(n.ok()) << n.error().message;
      ASSERT_EQ(n.value(), line.size());
      if (n.value() == 0) break;
      got.push_back(line);
    }
    EXPECT_EQ(got, c.lines);
  }
}

TEST(BufferedReader, AppendsAndKeepsBytesBehindTheLineBuffered) {
  net::MemorySource source("first\nrest of it");
  net::BufferedReader reader(source);
  std::string line = "prefix:";
  ASSERT_EQ(reader.read_line(line, 100).value(), 6u);
  EXPECT_EQ(line, "prefix:first\n");
  EXPECT_EQ(reader.buffered(), 10u);
  std::string rest;
  ASSERT_EQ(reader.read_line(rest, 100).value(), 10u);
  EXPECT_EQ(rest, "rest of it");
}

TEST(BufferedReader, InvalidUtf8FailsAndLeavesTheLineAsItWas) {
  const std::vector<std::string> bad = {"ab\xff\n", "\xc3\n", "\xed\xa0\x80\n" /* surrogate */};
  for (const std::string& input : bad) {
    net::MemorySource source(input);
    net::BufferedReader reader(source);
    std::string line = "kept";
    net::Result<std::size_t> n = reader.read_line(line, 100);
    ASSERT_FALSE(n.ok());
    EXPECT_EQ(n.error().kind, net::ErrorKind::invalid_data);
    EXPECT_EQ(n.error().message, "stream did not contain valid UTF-8");
    EXPECT_EQ(line, "kept");
  }
}

TEST(BufferedReader, PassesSourceFailuresOn) {
  ChunkedSource source("partial", 3, /*fail_at_end=*/true);
  net::BufferedReader reader(source);
  std::string line;
  net::Result<std::size_t> n = reader.read_line(line, 100);
  ASSERT_FALSE(n.ok());
  EXPECT_EQ(n.error().kind, net::ErrorKind::timed_out);
  EXPECT_TRUE(line.empty());
}

TEST(FdSource, ReadsAPipeToItsEnd) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  const std::string text = "one\ntwo";
  ASSERT_EQ(::write(fds[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
  ::close(fds[1]);
  net::FdSource source(fds[0]);
  net::BufferedReader reader(source);
  std::string a, b, c;
  EXPECT_EQ(reader.read_line(a, 100).value(), 4u);
  EXPECT_EQ(reader.read_line(b, 100).value(), 3u);
  EXPECT_EQ(reader.read_line(c, 100).value(), 0u);
  EXPECT_EQ(a + b, text);
  ::close(fds[0]);
}

}  // namespace
