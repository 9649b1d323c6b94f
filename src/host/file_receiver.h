// The receiving side of one file transfer: it reaches the sender named by a file
// invitation over TLS pinned to the invitation's certificate, shows what is offered, and
// once the user has chosen a folder fetches the file into it (file_store.h), resuming
// where it stopped when the connection drops, checks the whole file's SHA-256 and only
// then gives it its name. The network work runs on a thread of its own; the connection is
// made by a FileDialer, so tests can put anything between the two PCs.
//
// Phases: connect, offer (until save(), at most `approval`), stream, retry (dialling
// again every `redial` for at most `reconnect`), done, error. Thread-safe.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <string_view>

#include "host/file_invite.h"
#include "host/file_wire.h"
#include "net/channel.h"
#include "result/result.h"

namespace host {

// One connection to a sender. abort() may be called from another thread: it ends a
// blocked read or write, which then fails.
class FileLink : public net::Channel {
 public:
  virtual void abort() = 0;
};

class FileDialer {
 public:
  virtual ~FileDialer() = default;
  // A connection to the sender of `invite`, its certificate checked against the pin.
  // tls: the certificate does not match; unreachable: no connection or handshake.
  virtual result::Result<std::unique_ptr<FileLink>, TransferError> dial(
      const FileInvite& invite) = 0;
};

// TCP and TLS (protocol "orvix-file1") to the invitation's address and port.
std::shared_ptr<FileDialer> tlsFileDialer();

struct ReceiveTimings {
  std::chrono::milliseconds approval = std::chrono::seconds(90);
  std::chrono::milliseconds reconnect = std::chrono::seconds(60);
  std::chrono::milliseconds redial = std::chrono::seconds(1);
};

class FileReceiver {
 public:
  // invalid: `invite` is not a file invitation.
  static result::Result<std::unique_ptr<FileReceiver>, TransferError> start(
      std::string_view invite, std::shared_ptr<FileDialer> dialer, ReceiveTimings timings = {});
  // Cancels: an unfinished file leaves nothing behind, and a sender that made an offer is
  // told so from a thread of its own.
  virtual ~FileReceiver() = default;

  virtual FileStatus status() = 0;
  // Receives the offered file into the folder `dir`; only in the offer phase (invalid
  // otherwise). A refusal ends the transfer. Returns the status after it.
  virtual FileStatus save(const std::string& dir) = 0;
};

}  // namespace host
