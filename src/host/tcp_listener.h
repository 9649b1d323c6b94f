// A plain TCP server on one IPv4 address (127.0.0.1 unless asked otherwise): a thread that
// accepts connections and hands each to a handler on a thread of its own. Destroying the
// listener stops accepting, shuts every open connection down (so blocked handlers see the
// end of the stream) and joins every thread. The sharing side's servers and the synthetic
// test hosts run on it.
//
// A connection is pending from its accept until its handler settles it (a peer that has
// shown it belongs: a valid first request with the share's token, say). Pending ones are
// capped per listener and per peer address; one beyond either cap, or one that would
// leave the process fewer than kReservedDescriptors free descriptors, is closed at once,
// before any thread is made for it. The listening socket takes SO_REUSEADDR, so a share
// restarted right after its viewers left gets its port back (two live listeners on one
// port are still refused).
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>

#include "net/channel.h"

namespace host {

// A server's connection as its handler sees it, plain or TLS.
class ServedConnection : public net::Channel {
 public:
  using Deadline = std::chrono::steady_clock::time_point;
  // Reads from now on fail with timed_out once `deadline` has passed, however the bytes
  // trickle in; none lifts it.
  virtual void read_deadline(std::optional<Deadline> deadline) = 0;
  // The peer has shown it belongs: the connection no longer counts as pending. Once is
  // enough; later calls do nothing.
  virtual void settle() = 0;
  // The peer's IPv4 address (first octet most significant); 0 when unknown.
  virtual std::uint32_t peer() const = 0;
  // Shuts the socket down so the client sees the end of the stream.
  virtual void close() = 0;
};

// One accepted connection: blocking reads and writes on its socket, which the listener
// owns and closes once the handler has returned. fd() lets a handler run another protocol
// (TLS, say) on the same socket.
class TcpConnection final : public ServedConnection {
 public:
  explicit TcpConnection(int fd, std::uint32_t peer = 0, std::function<void()> settled = {})
      : fd_(fd), peer_(peer), settled_(std::move(settled)) {}
  net::Result<std::size_t> read(std::span<std::uint8_t> buf) override;
  net::Status write_all(std::span<const std::uint8_t> bytes) override;
  net::Status flush() override { return {}; }
  void read_deadline(std::optional<Deadline> deadline) override { deadline_ = deadline; }
  std::optional<Deadline> deadline() const { return deadline_; }
  void settle() override;
  std::uint32_t peer() const override { return peer_; }
  void close() override;
  int fd() const { return fd_; }

 private:
  int fd_;
  std::uint32_t peer_;
  std::function<void()> settled_;
  std::optional<Deadline> deadline_;
};

struct ListenLimits {
  int pending = 64;        // pending connections of the listener
  int pendingPerPeer = 8;  // of them from one IPv4 address
  // A pending connection's reads end this long after its accept; zero: no such deadline
  // (the handler sets its own).
  std::chrono::milliseconds pendingReads{0};
  // A send that makes no progress for this long fails (a peer that stopped reading).
  std::chrono::milliseconds sendStall{30000};
};

// Descriptors a listener leaves free for the rest of the process.
inline constexpr int kReservedDescriptors = 64;

class TcpListener {
 public:
  static constexpr std::uint32_t kLoopback = 0x7F000001;

  using Handler = std::function<void(TcpConnection&)>;

  // Listens on `ipv4` (first octet in the most significant byte) at `port` (0: an
  // ephemeral one), and only there; nullptr when that fails.
  static std::unique_ptr<TcpListener> start(Handler handler, std::uint32_t ipv4 = kLoopback,
                                            std::uint16_t port = 0, ListenLimits limits = {});
  virtual ~TcpListener() = default;

  virtual std::uint16_t port() const = 0;
  // How many connections were accepted so far (those closed at once included).
  virtual int accepted() const = 0;
  // Connections pending now.
  virtual int pending() const = 0;
};

}  // namespace host
