/*
 * Holds the pieces both ends use to talk: error codes and status replies as JSON, line and block
 * reading, the running SHA-256, and secrets. WireReader serves JSON lines and raw bytes from the
 * same stream through one buffer, so a caller can switch between line() and exact() without losing
 * bytes. The status functions only build values and texts and keep no state.
 */
#include "host/file_wire.h"

#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "json/reader.h"
#include "json/writer.h"

namespace host {

namespace {

// Indexed by the value of TransferError, so the order must be that of the enum: exists is 3 there
// and the fourth text here. A new error needs its text at the same position.
constexpr std::array<std::string_view, 14> kCodes = {
    "transfer", "invalid", "size",      "exists", "expired",     "tls",  "digest",
    "changed",  "publish", "cancelled", "busy",   "unreachable", "used", "idle"};

}  // namespace

std::string_view code(TransferError e) { return kCodes[static_cast<std::size_t>(e)]; }

TransferError transferErrorFrom(std::string_view text) {
  for (std::size_t i = 0; i < kCodes.size(); ++i) {
    if (kCodes[i] == text) return static_cast<TransferError>(i);
  }
  return TransferError::transfer;
}

FileStatus failedStatus(TransferError e) {
  FileStatus status;
  status.phase = "error";
  status.error = e;
  return status;
}

std::string statusReply(const FileStatus& s) {
  using Json = nlohmann::json;
  if (s.phase == "error") {
    return json::write(
        Json{{"error", std::string(code(s.error))}, {"ok", false}, {"phase", "error"}});
  }
  // Phases not named below, such as approval or done, are answered with these two members alone.
  Json reply{{"ok", true}, {"phase", s.phase}};
  if (s.phase == "offer") {
    reply["ip"] = s.ip;
    reply["name"] = s.name;
    reply["size"] = s.size;
  } else if (s.phase == "waiting") {
    reply["invite"] = s.invite;
    reply["name"] = s.name;
    reply["size"] = s.size;
  } else if (s.phase == "stream" || s.phase == "retry") {
    reply["done"] = s.done;
    reply["size"] = s.size;
  }
  return json::write(reply);
}

net::Result<std::string> WireReader::line(std::size_t limit) {
  std::string text;
  for (;;) {
    const auto* first = buffer_.data() + begin_;
    const auto* last = buffer_.data() + end_;
    const auto* feed = std::find(first, last, std::uint8_t{'\n'});
    const std::size_t take = static_cast<std::size_t>(feed - first);
    // Counts what earlier reads brought and is checked before the append, so text cannot outgrow
    // the limit. With a limit of 1024, 1000 bytes kept and 30 more before the line feed fail,
    // while 24 more pass.
    if (text.size() + take > limit)
      return net::IoError{net::ErrorKind::invalid_data, "line too long"};
    text.append(reinterpret_cast<const char*>(first), take);
    if (feed != last) {
      // Bytes after the line feed stay in the buffer for the next call, so a stream must keep the
      // same reader once reading has begun.
      begin_ += take + 1;
      return text;
    }
    // Everything held is now in text, so the buffer can be refilled from its start.
    begin_ = end_ = 0;
    auto n = source_.read(buffer_);
    if (!n) return n.error();
    if (*n == 0) return net::IoError{net::ErrorKind::unexpected_eof, "stream ended"};
    end_ = *n;
  }
}

net::Status WireReader::exact(std::span<std::uint8_t> out) {
  const std::size_t held = std::min(out.size(), end_ - begin_);
  std::memcpy(out.data(), buffer_.data() + begin_, held);
  begin_ += held;
  out = out.subspan(held);
  // If out still wants bytes, the buffer has been emptied, so reading straight into out keeps the
  // stream's order and saves a copy. For 1000 bytes with 100 held, the other 900 come this way, in
  // as many reads as it takes.
  while (!out.empty()) {
    auto n = source_.read(out);
    if (!n) return n.error();
    if (*n == 0) return net::IoError{net::ErrorKind::unexpected_eof, "stream ended"};
    out = out.subspan(*n);
  }
  return {};
}

net::Status writeLine(net::Channel& channel, const nlohmann::json& value) {
  std::string text = json::write(value);
  text.push_back('\n');
  return channel.write_all(
      std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

std::optional<nlohmann::json> objectOf(std::string_view line) {
  auto value = json::read_value(line);
  if (!value || !value->is_object()) return std::nullopt;
  return value;
}

std::string textOf(const nlohmann::json& object, const char* key) {
  const auto it = object.find(key);
  return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

Sha256Stream::Sha256Stream() : ctx_(EVP_MD_CTX_new()) {
  if (ctx_ != nullptr) EVP_DigestInit_ex(ctx_, EVP_sha256(), nullptr);
}

Sha256Stream::~Sha256Stream() { EVP_MD_CTX_free(ctx_); }

void Sha256Stream::update(std::span<const std::uint8_t> bytes) {
  if (ctx_ != nullptr) EVP_DigestUpdate(ctx_, bytes.data(), bytes.size());
}

digest::Digest Sha256Stream::finish() {
  digest::Digest out{};
  unsigned int len = 0;
  if (ctx_ != nullptr) EVP_DigestFinal_ex(ctx_, out.data(), &len);
  return out;
}

bool sameSecret(std::string_view a, std::string_view b) {
  // CRYPTO_memcmp reads the same number of bytes from both texts, so their sizes must be found
  // equal first.
  return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

std::string randomHex64() {
  std::array<std::uint8_t, 32> bytes{};
  if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) return {};
  std::string text = digest::to_hex(bytes);
  // A plain memset on an array about to go out of scope may be optimised away; OPENSSL_cleanse is
  // not.
  OPENSSL_cleanse(bytes.data(), bytes.size());
  return text;
}

}  // namespace host
