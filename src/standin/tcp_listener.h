// A plain TCP server on 127.0.0.1 for synthetic hosts: an ephemeral port, a thread that
// accepts connections and hands each to a handler on a thread of its own. Destroying the
// listener stops accepting, shuts every open connection down (so blocked handlers see the
// end of the stream) and joins every thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>

#include "net/channel.h"

namespace standin {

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
  using Handler = std::function<void(TcpConnection&)>;

  // Listens on 127.0.0.1 with an ephemeral port; nullptr when that fails.
  static std::unique_ptr<TcpListener> start(Handler handler);
  virtual ~TcpListener() = default;

  virtual std::uint16_t port() const = 0;
  // How many connections were accepted so far.
  virtual int accepted() const = 0;
};

}  // namespace standin
