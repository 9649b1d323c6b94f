// What the two ends of a file transfer share: the outcome codes the dialog shows, the
// status a poll answers, and the exchange between the PCs over pinned TLS (protocol
// "orvix-file1"). The receiver writes one JSON line a connection:
//   {"op":"offer","secret":S}  -> {"name":N,"ok":true,"session":T,"size":Z}; the first offer
//                                 claims the invitation for session T (one receiver only);
//   {"offset":O,"op":"get","secret":S,"session":T} -> {"ok":true}, then the file from O in
//                                 chunks (4-byte big-endian length, bytes), a chunk of length
//                                 0, and {"ok":true,"sha256":H} or {"error":code,"ok":false};
//                                 the receiver answers {"ok":true} once the file is saved,
//                                 or {"error":code,"ok":false};
//   {"op":"cancel","secret":S,"session":T} -> {"ok":true}; the receiver gave up.
// A connection without the right secret is closed without a byte written.
#pragma once

#include <openssl/evp.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "digest/digest.h"
#include "net/channel.h"

namespace host {

inline constexpr std::string_view kFileProtocol = "orvix-file1";
inline constexpr std::uint64_t kMaxFileBytes = std::uint64_t{8} << 30;  // 8 GiB, included
inline constexpr std::size_t kChunkBytes = std::size_t{1} << 20;
inline constexpr std::size_t kRequestLineLimit = 1024;
inline constexpr std::size_t kReplyLineLimit = 4096;

// How a transfer ended, or why a request was refused.
enum class TransferError : std::uint8_t {
  transfer,     // the connection or the peer failed in another way
  invalid,      // a bad request, file, folder, name, address or invitation
  size,         // larger than 8 GiB
  exists,       // the target name is taken; nothing was overwritten
  expired,      // the invitation, the receiver's choice or a reconnection took too long
  tls,          // the sender's certificate does not match the invitation's pin
  digest,       // the received bytes do not have the sender's SHA-256
  changed,      // the file changed while it was being sent
  publish,      // the received file could not be saved under its name
  cancelled,    // one side cancelled
  busy,         // another transfer is running
  unreachable,  // the sender could not be reached
  used,         // the invitation was already taken by another receiver
  idle,         // no transfer to report on
};

std::string_view code(TransferError e);
// The error whose code is `text`; `transfer` for an unknown one.
TransferError transferErrorFrom(std::string_view text);

// One poll's answer. Keys by phase: "offer" ip, name, size; "waiting" invite, name, size;
// "stream" and "retry" done, size; "error" error; the others none.
struct FileStatus {
  std::string phase;  // connect, offer, waiting, approval, stream, retry, done, error
  TransferError error = TransferError::transfer;
  std::uint64_t done = 0;
  std::uint64_t size = 0;
  std::string name;
  std::string ip;
  std::string invite;
};

// {"ok":true,"phase":...} with the phase's keys, or {"error":code,"ok":false,"phase":"error"}.
std::string statusReply(const FileStatus& status);
FileStatus failedStatus(TransferError e);

// Lines and exact byte counts from one stream, through a buffer of its own.
class WireReader {
 public:
  explicit WireReader(net::ByteSource& source) : source_(source), buffer_(16384) {}
  // One line, without its line feed, of at most `limit` bytes; a longer line, or the end
  // of the stream before a line feed, is a failure (invalid_data, unexpected_eof).
  net::Result<std::string> line(std::size_t limit);
  // Exactly out.size() bytes; the end of the stream before them is unexpected_eof.
  net::Status exact(std::span<std::uint8_t> out);

 private:
  net::ByteSource& source_;
  std::vector<std::uint8_t> buffer_;
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
};

// One compact JSON line.
net::Status writeLine(net::Channel& channel, const nlohmann::json& value);

// A JSON object line read strictly (our reader's rules), or nothing.
std::optional<nlohmann::json> objectOf(std::string_view line);

// The text member `key` of `object`; empty when it is absent or not a text.
std::string textOf(const nlohmann::json& object, const char* key);

// SHA-256 fed piece by piece.
class Sha256Stream {
 public:
  Sha256Stream();
  ~Sha256Stream();
  Sha256Stream(const Sha256Stream&) = delete;
  Sha256Stream& operator=(const Sha256Stream&) = delete;
  void update(std::span<const std::uint8_t> bytes);
  digest::Digest finish();

 private:
  EVP_MD_CTX* ctx_;
};

// Equal texts, compared in time that does not depend on where they differ.
bool sameSecret(std::string_view a, std::string_view b);

// 32 bytes from the system's secure random source as 64 hex characters; empty on failure.
std::string randomHex64();

}  // namespace host
