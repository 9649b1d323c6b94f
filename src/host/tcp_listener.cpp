#include "host/tcp_listener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <list>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <utility>

#include "net/os_error.h"

namespace host {

net::Result<std::size_t> TcpConnection::read(std::span<std::uint8_t> buf) {
  for (;;) {
    if (deadline_) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(
          *deadline_ - std::chrono::steady_clock::now());
      pollfd p{fd_, POLLIN, 0};
      const int ready =
          ::poll(&p, 1, static_cast<int>(std::clamp<long long>(left.count(), 0, INT_MAX)));
      if (ready < 0 && errno == EINTR) continue;
      if (ready < 0) return net::os_error(errno, "waiting to receive failed");
      if (ready == 0) return net::IoError{net::ErrorKind::timed_out, "the peer was too slow"};
    }
    const ssize_t n = ::recv(fd_, buf.data(), buf.size(), 0);
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno != EINTR) return net::os_error(errno, "receiving failed");
  }
}

net::Status TcpConnection::write_all(std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR) continue;
      return net::os_error(errno, "sending failed");
    }
    bytes = bytes.subspan(static_cast<std::size_t>(n));
  }
  return {};
}

void TcpConnection::close() { ::shutdown(fd_, SHUT_RDWR); }

void TcpConnection::settle() {
  if (settled_) std::exchange(settled_, nullptr)();
}

namespace {

class Listener final : public TcpListener {
 public:
  Listener(Handler handler, ListenLimits limits) : handler_(std::move(handler)), limits_(limits) {}

  ~Listener() override {
    stopping_ = true;
    if (wake_fd_ >= 0) {
      const std::uint64_t one = 1;
      [[maybe_unused]] const ssize_t n = ::write(wake_fd_, &one, sizeof one);
    }
    if (accept_thread_.joinable()) accept_thread_.join();
    {
      std::lock_guard<std::mutex> lock(mutex_);
      for (Entry& e : entries_) {
        if (e.open) ::shutdown(e.fd, SHUT_RDWR);
      }
    }
    for (Entry& e : entries_) {
      if (e.thread.joinable()) e.thread.join();
    }
    if (listen_fd_ >= 0) ::close(listen_fd_);
    if (wake_fd_ >= 0) ::close(wake_fd_);
  }

  bool init(std::uint32_t ipv4, std::uint16_t port) {
    listen_fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listen_fd_ < 0) return false;
    // A port whose last connections are in TIME-WAIT is free again at once; Linux still
    // refuses a second listener on it.
    const int one = 1;
    if (::setsockopt(listen_fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) != 0) return false;
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(ipv4);
    sa.sin_port = htons(port);
    socklen_t len = sizeof sa;
    if (::bind(listen_fd_, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) != 0 ||
        ::listen(listen_fd_, SOMAXCONN) != 0 ||
        ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&sa), &len) != 0) {
      return false;
    }
    port_ = ntohs(sa.sin_port);
    wake_fd_ = ::eventfd(0, EFD_CLOEXEC);
    if (wake_fd_ < 0) return false;
    accept_thread_ = std::thread([this] { accept_loop(); });
    return true;
  }

  std::uint16_t port() const override { return port_; }
  int accepted() const override { return accepted_.load(); }
  int pending() const override {
    std::lock_guard<std::mutex> lock(mutex_);
    return pending_;
  }

 private:
  struct Entry {
    int fd = -1;
    std::uint32_t peer = 0;
    bool open = true;               // guarded by mutex_
    bool pending = true;            // guarded by mutex_
    std::atomic<bool> done{false};  // the thread has finished its work
    std::thread thread;
  };

  void accept_loop() {
    while (!stopping_) {
      pollfd fds[2] = {{listen_fd_, POLLIN, 0}, {wake_fd_, POLLIN, 0}};
      if (::poll(fds, 2, -1) < 0) {
        if (errno == EINTR) continue;
        return;
      }
      if (stopping_ || (fds[1].revents & POLLIN) != 0) return;
      if ((fds[0].revents & POLLIN) == 0) continue;
      sockaddr_in from{};
      socklen_t fromLength = sizeof from;
      const int fd =
          ::accept4(listen_fd_, reinterpret_cast<sockaddr*>(&from), &fromLength, SOCK_CLOEXEC);
      if (fd < 0) {
        if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
          std::this_thread::sleep_for(std::chrono::milliseconds(10));  // wait for resources
        }
        continue;
      }
      ++accepted_;
      const std::uint32_t peer = from.sin_family == AF_INET ? ntohl(from.sin_addr.s_addr) : 0;
      std::lock_guard<std::mutex> lock(mutex_);
      reap_finished();
      if (!admit(fd, peer)) {
        ::close(fd);  // the peer sees its connection end at once
        continue;
      }
      const int one = 1;
      ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
      const auto stall = limits_.sendStall.count();
      if (stall > 0) {
        const timeval tv{static_cast<time_t>(stall / 1000),
                         static_cast<suseconds_t>(stall % 1000 * 1000)};
        ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
      }
      ++pending_;
      ++pendingFrom_[peer];
      Entry& entry = entries_.emplace_back();
      entry.fd = fd;
      entry.peer = peer;
      entry.thread = std::thread([this, &entry] { serve(entry); });
    }
  }

  // Whether a new pending connection fits the caps and the descriptors; mutex_ held.
  bool admit(int fd, std::uint32_t peer) const {
    if (pending_ >= limits_.pending) return false;
    const auto from = pendingFrom_.find(peer);
    if (from != pendingFrom_.end() && from->second >= limits_.pendingPerPeer) return false;
    // Descriptors are handed out lowest first, so a high one means few are left.
    rlimit files{};
    return ::getrlimit(RLIMIT_NOFILE, &files) != 0 || files.rlim_cur == RLIM_INFINITY ||
           static_cast<rlim_t>(fd) + kReservedDescriptors < files.rlim_cur;
  }

  // The connection stops counting as pending; mutex_ held.
  void unpend(Entry& entry) {
    if (!entry.pending) return;
    entry.pending = false;
    --pending_;
    const auto from = pendingFrom_.find(entry.peer);
    if (from != pendingFrom_.end() && --from->second == 0) pendingFrom_.erase(from);
  }

  // Joins the threads of finished connections; called with mutex_ held.
  void reap_finished() {
    for (auto it = entries_.begin(); it != entries_.end();) {
      if (it->done.load()) {
        it->thread.join();
        it = entries_.erase(it);
      } else {
        ++it;
      }
    }
  }

  void serve(Entry& entry) {
    {
      TcpConnection connection(entry.fd, entry.peer, [this, &entry] {
        std::lock_guard<std::mutex> lock(mutex_);
        unpend(entry);
      });
      if (limits_.pendingReads.count() > 0) {
        connection.read_deadline(std::chrono::steady_clock::now() + limits_.pendingReads);
      }
      handler_(connection);
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      unpend(entry);
      ::close(entry.fd);
      entry.open = false;
    }
    entry.done = true;
  }

  Handler handler_;
  const ListenLimits limits_;
  int listen_fd_ = -1;
  int wake_fd_ = -1;
  std::uint16_t port_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<int> accepted_{0};
  std::thread accept_thread_;
  mutable std::mutex mutex_;
  std::list<Entry> entries_;
  int pending_ = 0;                                     // guarded by mutex_
  std::unordered_map<std::uint32_t, int> pendingFrom_;  // guarded by mutex_
};

}  // namespace

std::unique_ptr<TcpListener> TcpListener::start(Handler handler, std::uint32_t ipv4,
                                                std::uint16_t port, ListenLimits limits) {
  auto listener = std::make_unique<Listener>(std::move(handler), limits);
  if (!listener->init(ipv4, port)) return nullptr;
  return listener;
}

}  // namespace host
