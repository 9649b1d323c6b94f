/*
 * Puts blocking servers on threads of their own while the test thread drives Qt's event loop, so a
 * script can wait for the viewer without stalling it. A plain host's acceptor starts a worker for
 * each connection, and the worker hands the script a connection object. The TLS host leaves the
 * threads to the server it wraps and only adapts its connections to the same interface.
 * Descriptors of plain connections stay open until their host is destroyed.
 */
#include "test_hosts.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

#include <QEventLoop>
#include <QTimer>

namespace testhost {

void ensureApp() {
  // QCoreApplication keeps references to argc and argv, so they are static and live as long as the
  // application, which is not deleted.
  static int argc = 1;
  static char name[] = "viewer_tests";
  static char* argv[] = {name, nullptr};
  if (QCoreApplication::instance() == nullptr) new QCoreApplication(argc, argv);
}

void spin(std::chrono::milliseconds span) {
  ensureApp();
  QEventLoop loop;
  // The loop is the timer's context object, so the quit cannot arrive after the loop is gone.
  QTimer::singleShot(span, &loop, &QEventLoop::quit);
  loop.exec();
}

namespace {

// Borrows the descriptor; PlainHost closes it.
class PlainConn : public Conn {
 public:
  explicit PlainConn(int fd) : fd_(fd) {}
  std::optional<std::string> readLine() override {
    auto text = readUntil("\n");
    if (!text) return std::nullopt;
    text->pop_back();
    return text;
  }
  // Reads a byte at a time so that nothing beyond the marker is taken from the socket. The relay
  // depends on this: bytes following the join line must still be there to be forwarded.
  std::optional<std::string> readUntil(std::string_view marker) override {
    std::string out;
    char c = 0;
    // The length test comes first, as the subtraction would wrap around while fewer bytes than the
    // marker's have arrived.
    while (out.size() < marker.size() ||
           out.compare(out.size() - marker.size(), marker.size(), marker) != 0) {
      if (::recv(fd_, &c, 1, 0) != 1) return std::nullopt;
      out.push_back(c);
    }
    return out;
  }
  bool write(std::string_view bytes) override {
    std::size_t at = 0;
    while (at < bytes.size()) {
      // send may take only part of the data, hence the loop. MSG_NOSIGNAL turns a write to a
      // closed peer into an error instead of a SIGPIPE that would end the test process.
      const ssize_t n = ::send(fd_, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
      if (n <= 0) return false;
      at += static_cast<std::size_t>(n);
    }
    return true;
  }
  // Only shuts the connection down. The descriptor number stays reserved until the host's
  // destructor, so it cannot be reused for another connection while still listed there.
  void close() override { ::shutdown(fd_, SHUT_RDWR); }
  int fd() const override { return fd_; }

 private:
  int fd_;
};

class TlsConn : public Conn {
 public:
  explicit TlsConn(standin::TlsServerConnection& c) : c_(c) {}
  std::optional<std::string> readLine() override {
    auto text = readUntil("\n");
    if (!text) return std::nullopt;
    text->pop_back();
    return text;
  }
  std::optional<std::string> readUntil(std::string_view marker) override {
    std::string out;
    std::uint8_t c = 0;
    while (out.size() < marker.size() ||
           out.compare(out.size() - marker.size(), marker.size(), marker) != 0) {
      auto n = c_.read(std::span<std::uint8_t>(&c, 1));
      if (!n.ok() || n.value() != 1) return std::nullopt;
      out.push_back(static_cast<char>(c));
    }
    return out;
  }
  bool write(std::string_view bytes) override {
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    // The write counts as done only when the flush has succeeded too.
    return c_.write_all(std::span<const std::uint8_t>(data, bytes.size())).ok() && c_.flush().ok();
  }
  void close() override { c_.close(); }

 private:
  standin::TlsServerConnection& c_;
};

}  // namespace

std::unique_ptr<PlainHost> PlainHost::start(Script script) {
  // The constructor is private, so make_unique cannot be used here.
  std::unique_ptr<PlainHost> host(new PlainHost);
  host->script_ = std::move(script);
  host->listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const int one = 1;
  ::setsockopt(host->listener_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  // The port is left at zero, which lets the system choose a free one; getsockname reads it back
  // after the bind.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(host->listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(host->listener_, 16) != 0) {
    return nullptr;
  }
  socklen_t length = sizeof address;
  ::getsockname(host->listener_, reinterpret_cast<sockaddr*>(&address), &length);
  host->port_ = ntohs(address.sin_port);
  // The thread gets the raw pointer, which stays valid when the unique_ptr is moved to the caller.
  host->acceptor_ = std::thread([h = host.get()] { h->loop(); });
  return host;
}

void PlainHost::loop() {
  for (;;) {
    pollfd p{listener_, POLLIN, 0};
    // The 50 ms limit lets the thread notice stop_ while no connection arrives.
    if (::poll(&p, 1, 50) <= 0) {
      if (stop_) return;
      continue;
    }
    const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    ++accepted_;
    // Guards open_ and workers_, which the destructor uses as well.
    std::lock_guard lock(mutex_);
    open_.push_back(fd);
    workers_.emplace_back([this, fd] {
      PlainConn conn(fd);
      script_(conn);
      ::shutdown(fd, SHUT_RDWR);
    });
  }
}

// The order matters. The acceptor ends first, so no worker is added afterwards; the shutdowns then
// wake workers blocked in recv; descriptors are closed only after the workers have been joined.
// Workers do not take mutex_, so joining under the lock cannot deadlock on it. After a failed
// start there is no acceptor to join.
PlainHost::~PlainHost() {
  stop_ = true;
  if (acceptor_.joinable()) acceptor_.join();
  std::lock_guard lock(mutex_);
  for (const int fd : open_) ::shutdown(fd, SHUT_RDWR);
  for (auto& worker : workers_) worker.join();
  for (const int fd : open_) ::close(fd);
  ::close(listener_);
}

std::unique_ptr<TlsHost> TlsHost::start(Script script, std::vector<std::string> protocols) {
  auto host = std::make_unique<TlsHost>();
  standin::TlsServerOptions options;
  options.protocols = std::move(protocols);
  host->server_ = standin::TlsServer::start(
      options, [script = std::move(script)](standin::TlsServerConnection& c) {
        TlsConn conn(c);
        script(conn);
      });
  if (!host->server_) return nullptr;
  return host;
}

// Follows the relay's exchange step by step and returns as soon as the viewer leaves. Forwarding
// polls conn.fd(), so it needs a plain connection.
void relayScript(Conn& conn, const RelayPlan& plan, Log* seen) {
  const auto upgrade = conn.readUntil("\r\n\r\n");
  if (!upgrade) return;
  if (seen) seen->add(*upgrade);
  if (!conn.write(plan.upgradeReply)) return;
  const auto join = conn.readLine();
  if (!join) return;
  if (seen) seen->add(*join);
  if (!conn.write(plan.joinReply)) return;
  if (!plan.forwardPort) {
    conn.readLine();  // hold the connection until the viewer leaves
    return;
  }
  const int out = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(*plan.forwardPort);
  if (::connect(out, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(out);
    return;
  }
  pollfd fds[2] = {{conn.fd(), POLLIN, 0}, {out, POLLIN, 0}};
  char buffer[65536];
  for (;;) {
    // Ten seconds without traffic in either direction also end the forwarding.
    if (::poll(fds, 2, 10000) <= 0) break;
    bool done = false;
    for (int i = 0; i < 2; ++i) {
      // A hang-up sets revents too, so it reaches recv, which returns 0 and ends the loop.
      if (fds[i].revents == 0) continue;
      const ssize_t n = ::recv(fds[i].fd, buffer, sizeof buffer, 0);
      if (n <= 0 || ::send(fds[1 - i].fd, buffer, static_cast<std::size_t>(n), MSG_NOSIGNAL) != n) {
        done = true;
      }
    }
    if (done) break;
  }
  ::shutdown(out, SHUT_RDWR);
  ::close(out);
}

}  // namespace testhost
