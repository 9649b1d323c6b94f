#include "net/tcp.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "net/os_error.h"

namespace net {

Socket& Socket::operator=(Socket&& other) noexcept {
  if (this != &other) {
    close();
    fd_ = other.release();
  }
  return *this;
}

int Socket::release() {
  const int fd = fd_;
  fd_ = -1;
  return fd;
}

void Socket::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

namespace {

using Clock = std::chrono::steady_clock;

Status set_blocking(int fd, bool blocking) {
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0) return os_error(errno, "fcntl failed");
  const int wanted = blocking ? (flags & ~O_NONBLOCK) : (flags | O_NONBLOCK);
  if (::fcntl(fd, F_SETFL, wanted) < 0) return os_error(errno, "fcntl failed");
  return {};
}

// Waits for a non-blocking connect to finish within `timeout`.
Status finish_connect(int fd, std::chrono::milliseconds timeout) {
  const Clock::time_point deadline = Clock::now() + timeout;
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) {
      return IoError{ErrorKind::timed_out, "TCP connect failed: connection timed out"};
    }
    pollfd p{fd, POLLOUT, 0};
    const int n = ::poll(&p, 1, static_cast<int>(left.count()));
    if (n < 0) {
      if (errno == EINTR) continue;
      return os_error(errno, "TCP connect failed");
    }
    if (n == 0) continue;  // the deadline check above reports the time-out
    int err = 0;
    socklen_t len = sizeof err;
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) < 0) {
      return os_error(errno, "TCP connect failed");
    }
    if (err != 0) return os_error(err, "TCP connect failed");
    return {};
  }
}

Status set_timeout(int fd, int option, std::chrono::milliseconds timeout) {
  const auto us = std::chrono::duration_cast<std::chrono::microseconds>(timeout).count();
  timeval tv{};
  tv.tv_sec = static_cast<time_t>(us / 1000000);
  tv.tv_usec = static_cast<suseconds_t>(us % 1000000);
  if (::setsockopt(fd, SOL_SOCKET, option, &tv, sizeof tv) < 0) {
    return os_error(errno, "setting a socket time-out failed");
  }
  return {};
}

}  // namespace

Result<Socket> tcp_connect(const std::array<std::uint8_t, 4>& address, std::uint16_t port,
                           const TcpOptions& options) {
  Socket socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!socket.valid()) return os_error(errno, "creating a socket failed");

  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(port);
  std::memcpy(&sa.sin_addr.s_addr, address.data(), address.size());  // network order

  if (::connect(socket.fd(), reinterpret_cast<const sockaddr*>(&sa), sizeof sa) < 0) {
    if (errno != EINPROGRESS && errno != EINTR) return os_error(errno, "TCP connect failed");
    if (Status s = finish_connect(socket.fd(), options.connect_timeout); !s) return s.error();
  }
  if (Status s = set_blocking(socket.fd(), true); !s) return s.error();

  const int one = 1;
  if (::setsockopt(socket.fd(), IPPROTO_TCP, TCP_NODELAY, &one, sizeof one) < 0) {
    return os_error(errno, "setting TCP_NODELAY failed");
  }
  if (Status s = set_timeout(socket.fd(), SO_RCVTIMEO, options.io_timeout); !s) {
    return s.error();
  }
  if (Status s = set_timeout(socket.fd(), SO_SNDTIMEO, options.io_timeout); !s) {
    return s.error();
  }
  return socket;
}

}  // namespace net
