#include "host/sound_format.h"

#include <algorithm>
#include <vector>

#include "base64/base64.h"
#include "inflate/zlib_stream.h"

namespace host {

namespace {

// Twice the samples' bytes: a stream larger than that cannot be sent as a delta.
constexpr std::size_t kMaxBytes = kMaxFrameSamples * 2;

void put(std::vector<std::uint8_t>& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v & 0xFF));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}

}  // namespace

std::string soundMember(std::span<const std::int16_t> samples) {
  samples = samples.first(std::min(samples.size(), kMaxFrameSamples));
  if (samples.empty()) return R"("audio":"")";
  std::vector<std::uint8_t> plain;
  std::vector<std::uint8_t> deltas;
  plain.reserve(samples.size() * 2);
  deltas.reserve(samples.size() * 2);
  std::uint16_t previous = 0;
  for (const std::int16_t s : samples) {
    const auto value = static_cast<std::uint16_t>(s);
    put(plain, value);
    put(deltas, static_cast<std::uint16_t>(value - previous));  // wraps modulo 65,536
    previous = value;
  }
  const std::vector<std::uint8_t> stream = zlib_stream::deflate(deltas, 1);
  std::string member;
  if (!stream.empty() && stream.size() <= kMaxBytes && stream.size() < plain.size()) {
    member = R"("audioDelta":")";
    base64::encode(stream, member);
  } else {
    member = R"("audio":")";
    base64::encode(plain, member);
  }
  member += '"';
  return member;
}

}  // namespace host
