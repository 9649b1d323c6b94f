// The sending side of one file transfer: the file, opened once and checked (a regular
// file of at most 8 GiB), a TLS listener with a certificate made for this transfer on the
// one address it was given, and the invitation that names both. Its SHA-256 is worked out
// on a thread of its own while the receiver decides.
//
// Phases: waiting (for the receiver to claim the invitation, which is valid for
// `invite`), approval (for the receiver to choose a folder), stream, retry (the connection
// dropped; the receiver may resume within `reconnect`), done (the receiver saved the file
// and checked its digest), error. A receiver's requests run on the listener's threads; one
// stream at a time (a newer request takes over from an older one). Thread-safe.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "host/file_wire.h"
#include "result/result.h"

namespace host {

struct SendTimings {
  std::chrono::milliseconds invite = std::chrono::minutes(5);
  std::chrono::milliseconds approval = std::chrono::seconds(120);  // the receiver's 90 s and slack
  std::chrono::milliseconds reconnect = std::chrono::seconds(60);
};

class FileSender {
 public:
  // invalid: no regular file at `path` or a name a receiver cannot save, or no listener on
  // `ipv4`; size: above 8 GiB. `priority` limits the stream to 8 MiB/s.
  static result::Result<std::unique_ptr<FileSender>, TransferError> start(const std::string& path,
                                                                          std::uint32_t ipv4,
                                                                          bool priority,
                                                                          SendTimings timings = {});
  virtual ~FileSender() = default;  // cancels: the listener closes, the receiver is told

  virtual FileStatus status() = 0;
};

}  // namespace host
