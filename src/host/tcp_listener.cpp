#include "host/tcp_listener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <list>
#include <mutex>
#include <thread>
#include <utility>

#include "net/os_error.h"

namespace host {

net::Result<std::size_t> TcpConnection::read(std::span<std::uint8_t> buf) {
  for (;;) {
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

namespace {

class Listener final : public TcpListener {
 public:
  explicit Listener(Handler handler) : handler_(std::move(handler)) {}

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

 private:
  struct Entry {
    int fd = -1;
    bool open = true;               // guarded by mutex_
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
      const int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) {
        if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
          std::this_thread::sleep_for(std::chrono::milliseconds(10));  // wait for resources
        }
        continue;
      }
      ++accepted_;
      const int one = 1;
      ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
      std::lock_guard<std::mutex> lock(mutex_);
      reap_finished();
      Entry& entry = entries_.emplace_back();
      entry.fd = fd;
      entry.thread = std::thread([this, &entry] { serve(entry); });
    }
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
      TcpConnection connection(entry.fd);
      handler_(connection);
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      ::close(entry.fd);
      entry.open = false;
    }
    entry.done = true;
  }

  Handler handler_;
  int listen_fd_ = -1;
  int wake_fd_ = -1;
  std::uint16_t port_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<int> accepted_{0};
  std::thread accept_thread_;
  std::mutex mutex_;
  std::list<Entry> entries_;
};

}  // namespace

std::unique_ptr<TcpListener> TcpListener::start(Handler handler, std::uint32_t ipv4,
                                                std::uint16_t port) {
  auto listener = std::make_unique<Listener>(std::move(handler));
  if (!listener->init(ipv4, port)) return nullptr;
  return listener;
}

}  // namespace host
