// Scripted peers on 127.0.0.1 for the viewer's network tests, and the Qt event loop they
// are driven from.
//
// A host accepts connections on an ephemeral port and runs its script for each one on a
// thread of its own (blocking I/O). PlainHost speaks TCP; TlsHost wraps standin::TlsServer
// (a certificate made at start, its pin known). relayScript forwards a joined connection
// to another host, as the ID relay does.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <qcoro/qcorotask.h>
#include <QCoreApplication>

#include "standin/tls_server.h"

namespace testhost {

// One QCoreApplication for the test process.
void ensureApp();

// Runs the task on a nested event loop until it finishes.
template <class T>
T run(QCoro::Task<T>&& task) {
  ensureApp();
  return QCoro::waitFor(std::move(task));
}

// Processes events for `span` (lets late completions run).
void spin(std::chrono::milliseconds span);

class Conn {
 public:
  virtual ~Conn() = default;
  // One line without its LF; none at the end of the stream.
  virtual std::optional<std::string> readLine() = 0;
  // Reads until `marker` has been received; everything read.
  virtual std::optional<std::string> readUntil(std::string_view marker) = 0;
  virtual bool write(std::string_view bytes) = 0;
  virtual void close() = 0;
  virtual int fd() const { return -1; }  // plain connections only
};

using Script = std::function<void(Conn&)>;

class PlainHost {
 public:
  static std::unique_ptr<PlainHost> start(Script script);
  ~PlainHost();
  std::uint16_t port() const { return port_; }
  int accepted() const { return accepted_.load(); }

 private:
  PlainHost() = default;
  void loop();

  Script script_;
  int listener_ = -1;
  std::uint16_t port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> accepted_{0};
  std::thread acceptor_;
  std::mutex mutex_;
  std::vector<std::thread> workers_;
  std::vector<int> open_;
};

class TlsHost {
 public:
  static std::unique_ptr<TlsHost> start(Script script, std::vector<std::string> protocols = {
                                                           "orvix-hd3", "orvix-hd2", "orvix-hd1"});
  std::uint16_t port() const { return server_->port(); }
  std::string pin() const { return server_->pin(); }
  int accepted() const { return server_->accepted(); }

 private:
  std::unique_ptr<standin::TlsServer> server_;
};

// Thread-safe list of what a host received.
class Log {
 public:
  void add(std::string line) {
    std::lock_guard lock(mutex_);
    lines_.push_back(std::move(line));
  }
  std::vector<std::string> lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
};

// A relay: reads the upgrade request and answers `upgradeReply`; reads the join line and
// answers `joinReply`; then, when `forwardPort` is set, forwards bytes both ways between
// the viewer and 127.0.0.1:forwardPort until either side closes.
struct RelayPlan {
  std::string upgradeReply = "HTTP/1.1 101 Switching Protocols\r\nUpgrade: velmora\r\n\r\n";
  std::string joinReply = "OK\n";
  std::optional<std::uint16_t> forwardPort;
};
void relayScript(Conn& conn, const RelayPlan& plan, Log* seen = nullptr);

}  // namespace testhost
