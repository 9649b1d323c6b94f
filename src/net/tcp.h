// TCP client sockets: an owning socket handle and a blocking IPv4 connect with a connect
// time-out, no-delay, and read and write time-outs that stay on the socket.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>

#include "net/io_result.h"

namespace net {

inline constexpr std::chrono::milliseconds kDefaultSocketTimeout{8000};

struct TcpOptions {
  std::chrono::milliseconds connect_timeout = kDefaultSocketTimeout;
  // Applied as SO_RCVTIMEO and SO_SNDTIMEO; a read or write that waits longer fails
  // with timed_out.
  std::chrono::milliseconds io_timeout = kDefaultSocketTimeout;
};

// Owns a socket file descriptor and closes it on destruction.
class Socket {
 public:
  Socket() = default;
  explicit Socket(int fd) : fd_(fd) {}
  Socket(Socket&& other) noexcept : fd_(other.release()) {}
  Socket& operator=(Socket&& other) noexcept;
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  ~Socket() { close(); }

  int fd() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  int release();
  void close();

 private:
  int fd_ = -1;
};

// Connects to address:port. Failures keep the OS error's kind: a refused connection is
// connection_refused, no answer within the connect time-out is timed_out.
Result<Socket> tcp_connect(const std::array<std::uint8_t, 4>& address, std::uint16_t port,
                           const TcpOptions& options = {});

}  // namespace net
