// A plain TCP server on one IPv4 address (127.0.0.1 unless asked otherwise): a thread that
// accepts connections and hands each to a handler on a thread of its own. Destroying the
// listener stops accepting, shuts every open connection down (so blocked handlers see the
// end of the stream) and joins every thread. The sharing side's servers and the synthetic
// test hosts run on it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>

#include "net/channel.h"

namespace host {

// One accepted connection: blocking reads and writes on its socket, which the listener
// owns and closes once the handler has returned. close() shuts the socket down so the
// client sees the end of the stream; fd() lets a handler run another protocol (TLS, say)
// on the same socket.
class TcpConnection final : public net::Channel {
 public:
  explicit TcpConnection(int fd) : fd_(fd) {}
  net::Result<std::size_t> read(std::span<std::uint8_t> buf) override;
  net::Status write_all(std::span<const std::uint8_t> bytes) override;
  net::Status flush() override { return {}; }
  void close();
  int fd() const { return fd_; }

 private:
  int fd_;
};

class TcpListener {
 public:
  static constexpr std::uint32_t kLoopback = 0x7F000001;

  using Handler = std::function<void(TcpConnection&)>;

  // Listens on `ipv4` (first octet in the most significant byte) at `port` (0: an
  // ephemeral one), and only there; nullptr when that fails.
  static std::unique_ptr<TcpListener> start(Handler handler, std::uint32_t ipv4 = kLoopback,
                                            std::uint16_t port = 0);
  virtual ~TcpListener() = default;

  virtual std::uint16_t port() const = 0;
  // How many connections were accepted so far.
  virtual int accepted() const = 0;
};

}  // namespace host
