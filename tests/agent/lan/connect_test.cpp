#include "agent/lan.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/loopback_port.h"

#include "net/buffered_reader.h"
#include "net/tcp.h"
#include "standin/tls_server.h"

namespace {

using namespace std::chrono_literals;

const std::string kToken = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";

std::string invitation(std::uint16_t port, const std::string& pin) {
  return "orvix+ai://127.0.0.1:" + std::to_string(port) + "#" + pin + "." + kToken;
}

std::span<const std::uint8_t> bytes(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

net::Result<agent::lan::Connection> connect_with(const std::string& input,
                                                 const net::TcpOptions& tcp = {}) {
  net::MemorySource source(input);
  net::BufferedReader reader(source);
  return agent::lan::connect(reader, tcp);
}

// Reads one line from a channel (test helper; a byte at a time is fine here).
std::string read_line(net::ByteSource& source) {
  std::string line;
  std::uint8_t c = 0;
  while (line.empty() || line.back() != '\n') {
    net::Result<std::size_t> n = source.read({&c, 1});
    if (!n.ok() || n.value() == 0) break;
    line.push_back(static_cast<char>(c));
  }
  return line;
}

void expect_no_secret(const net::IoError& e, const std::string& pin) {
  EXPECT_EQ(e.message.find(kToken), std::string::npos) << "token in failure";
  EXPECT_EQ(e.message.find(pin), std::string::npos) << "pin in failure";
  EXPECT_EQ(e.message.find("orvix+ai"), std::string::npos) << "invitation in failure";
}

// An echo host: answers each line with the same line, and records the protocol it agreed.
struct EchoHost {
  std::promise<std::string> protocol;
  std::unique_ptr<standin::TlsServer> server;

  explicit EchoHost(standin::TlsServerOptions options = {}) {
    server = standin::TlsServer::start(std::move(options), [this](standin::TlsServerConnection& c) {
      protocol.set_value(c.negotiated_protocol());
      for (std::string line = read_line(c); !line.empty(); line = read_line(c)) {
        if (!c.write_all(bytes(line))) return;
      }
    });
  }
};

// A TCP relay on 127.0.0.1 in front of a server: the client's bytes pass at once, the
// server's one at a time, `pause` apart (a slow host that keeps every read short).
class TrickleRelay {
 public:
  TrickleRelay(std::uint16_t server_port, std::chrono::milliseconds pause)
      : listener_(test_support::loopback_listener(1)), pause_(pause) {
    thread_ = std::thread([this, server_port] {
      client_ = ::accept(listener_.fd, nullptr, nullptr);
      net::Result<net::Socket> server = net::tcp_connect({127, 0, 0, 1}, server_port);
      if (client_ < 0 || !server.ok()) return;
      server_ = server.value().release();
      std::thread up([this] { pass(client_, server_, std::chrono::milliseconds(0), 4096); });
      pass(server_, client_, pause_, 1);
      up.join();
    });
  }
  ~TrickleRelay() {
    stop_ = true;
    ::shutdown(listener_.fd, SHUT_RDWR);
    if (client_ >= 0) ::shutdown(client_, SHUT_RDWR);
    if (server_ >= 0) ::shutdown(server_, SHUT_RDWR);
    thread_.join();
    for (const int fd : {listener_.fd, client_.load(), server_.load()}) {
      if (fd >= 0) ::close(fd);
    }
  }
  std::uint16_t port() const { return listener_.port; }

 private:
  void pass(int from, int to, std::chrono::milliseconds pause, std::size_t chunk) {
    std::vector<char> buf(chunk);
    while (!stop_) {
      const ssize_t n = ::recv(from, buf.data(), buf.size(), 0);
      if (n <= 0 || ::send(to, buf.data(), static_cast<std::size_t>(n), MSG_NOSIGNAL) != n) break;
      std::this_thread::sleep_for(pause);
    }
    ::shutdown(to, SHUT_WR);
  }

  test_support::Listener listener_;
  std::chrono::milliseconds pause_;
  std::atomic<int> client_{-1};
  std::atomic<int> server_{-1};
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

TEST(LanConnect, OpensAPinnedSessionAndLeavesLaterInputInTheReader) {
  for (const bool expired : {false, true}) {
    for (const char* eol : {"\n", "\r\n"}) {
      SCOPED_TRACE(std::string(expired ? "expired certificate, " : "") +
                   (eol[1] != 0 ? "CRLF" : "LF"));
      EchoHost host({{"orvix-ai1"}, expired});
      ASSERT_TRUE(host.server);
      net::MemorySource source(invitation(host.server->port(), host.server->pin()) + eol +
                               "{\"op\":\"live\"}\nmore");
      net::BufferedReader reader(source);
      net::Result<agent::lan::Connection> c = agent::lan::connect(reader);
      ASSERT_TRUE(c.ok()) << c.error().message;
      EXPECT_EQ(c.value().token, kToken);
      EXPECT_EQ(host.protocol.get_future().get(), "orvix-ai1");

      std::string next;
      ASSERT_TRUE(reader.read_line(next, 100).ok());
      EXPECT_EQ(next, "{\"op\":\"live\"}\n");

      net::Channel& stream = *c.value().stream;
      ASSERT_TRUE(stream.write_all(bytes(next)).ok());
      ASSERT_TRUE(stream.flush().ok());
      EXPECT_EQ(read_line(stream), next);
    }
  }
}

TEST(LanConnect, RefusesBadLinesWithoutConnecting) {
  EchoHost host;
  ASSERT_TRUE(host.server);
  const std::string good = invitation(host.server->port(), host.server->pin());
  struct Case {
    const char* name;
    std::string input;
    net::ErrorKind kind;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"empty input", "", net::ErrorKind::other, "invalid AI invitation"},
      {"no line feed", good, net::ErrorKind::other, "invalid AI invitation"},
      {"256 bytes before the line feed", std::string(256, ' ') + good + "\n", net::ErrorKind::other,
       "invalid AI invitation"},
      {"trailing spaces", good + std::string(255 - good.size(), ' ') + "\n", net::ErrorKind::other,
       "invalid AI invitation"},
      {"blank line", "\n" + good + "\n", net::ErrorKind::other, "invalid AI invitation"},
      {"two carriage returns", good + "\r\r\n", net::ErrorKind::other, "invalid AI invitation"},
      {"public address", "orvix+ai://8.8.8.8:443#" + host.server->pin() + "." + kToken + "\n",
       net::ErrorKind::other, "invalid AI invitation"},
      {"invalid UTF-8", good + "\xff\n", net::ErrorKind::invalid_data,
       "stream did not contain valid UTF-8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    net::Result<agent::lan::Connection> r = connect_with(c.input);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().kind, c.kind);
    EXPECT_EQ(r.error().message, c.message);
    expect_no_secret(r.error(), host.server->pin());
  }
  EXPECT_EQ(host.server->accepted(), 0);
}

TEST(LanConnect, PinMismatchFailsTheHandshakeBeforeTheHostSeesAnything) {
  std::atomic<bool> handler_ran{false};
  auto server =
      standin::TlsServer::start({}, [&](standin::TlsServerConnection&) { handler_ran = true; });
  ASSERT_TRUE(server);
  std::string wrong = server->pin();
  wrong[0] = wrong[0] == '0' ? '1' : '0';

  net::Result<agent::lan::Connection> r = connect_with(invitation(server->port(), wrong) + "\n");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().kind, net::ErrorKind::invalid_data);
  EXPECT_NE(r.error().message.find("AI invitation certificate mismatch"), std::string::npos)
      << r.error().message;
  expect_no_secret(r.error(), wrong);
  expect_no_secret(r.error(), server->pin());

  server.reset();  // joins the connection thread
  EXPECT_FALSE(handler_ran);
}

TEST(LanConnect, HostThatSelectsNoProtocolIsRefusedAndTheSocketClosed) {
  std::promise<bool> saw_end;
  auto server = standin::TlsServer::start({{}, false}, [&](standin::TlsServerConnection& c) {
    std::uint8_t b = 0;
    net::Result<std::size_t> n = c.read({&b, 1});
    saw_end.set_value(!n.ok() || n.value() == 0);
  });
  ASSERT_TRUE(server);
  net::Result<agent::lan::Connection> r =
      connect_with(invitation(server->port(), server->pin()) + "\n");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().kind, net::ErrorKind::other);
  EXPECT_EQ(r.error().message, "AI protocol not negotiated");
  EXPECT_TRUE(saw_end.get_future().get());
}

TEST(LanConnect, AHandshakeThatTricklesInEndsAtItsTimeOut) {
  EchoHost host;
  ASSERT_TRUE(host.server);
  TrickleRelay relay(host.server->port(), 5ms);
  const auto start = std::chrono::steady_clock::now();
  net::Result<agent::lan::Connection> r =
      connect_with(invitation(relay.port(), host.server->pin()) + "\n", {1000ms, 300ms});
  const auto took = std::chrono::steady_clock::now() - start;
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().kind, net::ErrorKind::timed_out) << r.error().message;
  EXPECT_GE(took, 250ms);
  EXPECT_LT(took, 1500ms);
}

TEST(LanConnect, ClosedPortIsConnectionRefused) {
  net::Result<agent::lan::Connection> r =
      connect_with(invitation(test_support::unused_loopback_port(), std::string(64, 'a')) + "\n");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().kind, net::ErrorKind::connection_refused) << r.error().message;
  expect_no_secret(r.error(), std::string(64, 'a'));
}

TEST(TcpConnect, HostThatNeverAnswersTimesOut) {
  // A listener with a full accept queue drops further SYNs, so their connects hang.
  const test_support::Listener full = test_support::loopback_listener(0);
  std::vector<net::Socket> queued;
  std::optional<net::IoError> failure;
  for (int i = 0; i < 8 && !failure; ++i) {
    net::Result<net::Socket> s = net::tcp_connect({127, 0, 0, 1}, full.port, {200ms, 200ms});
    if (s.ok()) {
      queued.push_back(s.take());
    } else {
      failure = s.error();
    }
  }
  ::close(full.fd);
  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ(failure->kind, net::ErrorKind::timed_out) << failure->message;
}

TEST(LanConnect, SilentHostTimesOut) {
  const net::TcpOptions quick{200ms, 200ms};
  // A host that completes the handshake and never answers.
  auto silent = standin::TlsServer::start({}, [](standin::TlsServerConnection& c) {
    std::uint8_t b = 0;
    while (true) {
      net::Result<std::size_t> n = c.read({&b, 1});
      if (!n.ok() || n.value() == 0) return;
    }
  });
  ASSERT_TRUE(silent);
  net::Result<agent::lan::Connection> c =
      connect_with(invitation(silent->port(), silent->pin()) + "\n", quick);
  ASSERT_TRUE(c.ok()) << c.error().message;
  std::uint8_t buf[16];
  net::Result<std::size_t> n = c.value().stream->read(buf);
  ASSERT_FALSE(n.ok());
  EXPECT_EQ(n.error().kind, net::ErrorKind::timed_out) << n.error().message;

  // A plain TCP listener that never speaks TLS: the handshake itself times out.
  const test_support::Listener plain = test_support::loopback_listener(4);
  net::Result<agent::lan::Connection> h =
      connect_with(invitation(plain.port, silent->pin()) + "\n", quick);
  ::close(plain.fd);
  ASSERT_FALSE(h.ok());
  EXPECT_EQ(h.error().kind, net::ErrorKind::timed_out) << h.error().message;
  expect_no_secret(h.error(), silent->pin());
}

TEST(LanConnect, WriteAfterTheHostClosedFailsWithoutASignal) {
  auto server = standin::TlsServer::start({}, [](standin::TlsServerConnection& c) { c.close(); });
  ASSERT_TRUE(server);
  net::Result<agent::lan::Connection> c =
      connect_with(invitation(server->port(), server->pin()) + "\n");
  ASSERT_TRUE(c.ok()) << c.error().message;
  net::Channel& stream = *c.value().stream;

  std::uint8_t buf[16];
  net::Result<std::size_t> n = stream.read(buf);  // closed without close_notify: end of stream
  ASSERT_TRUE(n.ok()) << n.error().message;
  EXPECT_EQ(n.value(), 0u);

  // The first writes may still reach the kernel; the peer's reset makes a later one fail.
  const std::string request(1024, 'x');
  net::Status last;
  for (int i = 0; i < 200 && last.ok(); ++i) {
    last = stream.write_all(bytes(request));
    if (last.ok()) std::this_thread::sleep_for(5ms);
  }
  ASSERT_FALSE(last.ok());
  EXPECT_TRUE(last.error().kind == net::ErrorKind::broken_pipe ||
              last.error().kind == net::ErrorKind::connection_reset)
      << last.error().message;
}

}  // namespace
