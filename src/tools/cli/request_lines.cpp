#include "tools/cli/request_lines.h"

#include <simdjson.h>

#include <algorithm>
#include <cstring>
#include <string_view>

namespace cli {

namespace {

constexpr std::size_t kReadBuffer = 64 * 1024;

// The length of the UTF-8 sequence that `lead` starts; 1 for bytes that start none, which
// the check then refuses.
std::size_t sequence_length(std::uint8_t lead) {
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  if ((lead & 0xF8) == 0xF0) return 4;
  return 1;
}

net::IoError not_utf8() {
  return net::IoError{net::ErrorKind::invalid_data, "stream did not contain valid UTF-8"};
}

}  // namespace

bool RequestLines::Utf8Check::feed(const std::uint8_t* p, std::size_t n) {
  if (carried_ > 0) {
    const std::size_t take = std::min(needed_ - carried_, n);
    std::memcpy(carry_.data() + carried_, p, take);
    carried_ += take;
    p += take;
    n -= take;
    if (carried_ < needed_) return true;
    if (!simdjson::validate_utf8(reinterpret_cast<const char*>(carry_.data()), carried_)) {
      return false;
    }
    carried_ = 0;
  }
  // A lead byte among the last three whose sequence runs past the end waits for the rest.
  std::size_t tail = 0;
  for (std::size_t k = 1; k <= std::min<std::size_t>(3, n); ++k) {
    const std::uint8_t b = p[n - k];
    if ((b & 0xC0) == 0x80) continue;
    if (sequence_length(b) > k) tail = k;
    break;
  }
  if (!simdjson::validate_utf8(reinterpret_cast<const char*>(p), n - tail)) return false;
  if (tail > 0) {
    std::memcpy(carry_.data(), p + n - tail, tail);
    carried_ = tail;
    needed_ = sequence_length(carry_[0]);
  }
  return true;
}

bool RequestLines::Utf8Check::finish() {
  const bool whole = carried_ == 0;
  carried_ = 0;
  return whole;
}

RequestLines::RequestLines(net::ByteSource& input) : input_(input), buffer_(kReadBuffer) {}

net::Result<RequestLines::Line> RequestLines::next() {
  std::size_t length = 0;        // bytes of the line so far
  std::string head;              // its first bytes, for "quit"
  bool carriage_return = false;  // the last byte so far is a CR
  bool started = false;
  for (;;) {
    if (begin_ == end_) {
      begin_ = end_ = 0;
      net::Result<std::size_t> got = input_.read(std::span<std::uint8_t>(buffer_));
      if (!got) {
        parser_.reset();
        return got.error();
      }
      if (got.value() == 0) {
        if (!started) return Line{};
        break;  // the last line has no line feed
      }
      end_ = std::min(got.value(), buffer_.size());
    }
    started = true;
    const std::uint8_t* from = buffer_.data() + begin_;
    const std::size_t available = end_ - begin_;
    const void* lf = std::memchr(from, '\n', available);
    const std::size_t n =
        lf ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(lf) - from) : available;
    begin_ += lf ? n + 1 : n;
    if (!utf8_.feed(from, n)) {
      utf8_.finish();
      parser_.reset();
      return not_utf8();
    }
    if (n > 0) {
      const std::string_view piece(reinterpret_cast<const char*>(from), n);
      if (head.size() < 6) head.append(piece.substr(0, 6 - head.size()));
      carriage_return = piece.back() == '\r';
      // One byte more than the limit may still be the CR that is dropped.
      if (length <= kMaxLineBytes) {
        parser_.feed(piece.substr(0, kMaxLineBytes + 1 - length));
      }
      length += n;
      if (length > kMaxLineBytes + 1) parser_.reset();  // frees what it kept
    }
    if (lf) break;
  }
  if (!utf8_.finish()) {
    parser_.reset();
    return not_utf8();
  }
  if (carriage_return) {
    --length;
    head.resize(std::min(head.size(), length));
  }
  if (length > kMaxLineBytes) {
    parser_.reset();
    return Line{Line::Kind::oversized, nullptr};
  }
  if (length == 4 && head.substr(0, 4) == "quit") {
    parser_.reset();
    return Line{Line::Kind::quit, nullptr};
  }
  std::optional<nlohmann::json> request = parser_.finish();
  return Line{Line::Kind::request, request ? std::move(*request) : nlohmann::json(nullptr)};
}

}  // namespace cli
