// Raw clients for the sharing host's tests: plain TCP and pinned TLS byte streams on
// 127.0.0.1, whole-line reads, and frame decoding with the real decoder.
#pragma once

#include <sys/socket.h>

#include <array>
#include <cerrno>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "decoder/decoder.h"
#include "digest/digest.h"
#include "net/buffered_reader.h"
#include "net/tcp.h"
#include "net/tls_client.h"

namespace share_test {

inline constexpr std::array<std::uint8_t, 4> kLoopback = {127, 0, 0, 1};

// Plain TCP as a channel.
class SocketStream final : public net::Channel {
 public:
  explicit SocketStream(net::Socket socket) : socket_(std::move(socket)) {}
  net::Result<std::size_t> read(std::span<std::uint8_t> buf) override {
    const ssize_t n = ::recv(socket_.fd(), buf.data(), buf.size(), 0);
    if (n < 0) return net::IoError::other("recv failed");
    return static_cast<std::size_t>(n);
  }
  net::Status write_all(std::span<const std::uint8_t> bytes) override {
    while (!bytes.empty()) {
      const ssize_t n = ::send(socket_.fd(), bytes.data(), bytes.size(), MSG_NOSIGNAL);
      if (n <= 0) return net::IoError::other("send failed");
      bytes = bytes.subspan(static_cast<std::size_t>(n));
    }
    return {};
  }
  net::Status flush() override { return {}; }
  net::Socket take() { return std::move(socket_); }
  int fd() const { return socket_.fd(); }

 private:
  net::Socket socket_;
};

class PinCheck final : public net::CertificateVerifier {
 public:
  explicit PinCheck(std::string pin) : pin_(std::move(pin)) {}
  net::Status verify_server_cert(std::span<const std::uint8_t> der) const override {
    if (digest::to_hex(digest::sha256(der)) == pin_) return {};
    return net::IoError{net::ErrorKind::invalid_data, "pin mismatch"};
  }

 private:
  std::string pin_;
};

inline net::Socket dial(std::uint16_t port) {
  net::TcpOptions options;
  options.io_timeout = std::chrono::milliseconds(5000);
  net::Result<net::Socket> s = net::tcp_connect(kLoopback, port, options);
  EXPECT_TRUE(s.ok()) << (s.ok() ? "" : s.error().message);
  return s.ok() ? s.take() : net::Socket();
}

inline std::unique_ptr<SocketStream> plain(std::uint16_t port) {
  return std::make_unique<SocketStream>(dial(port));
}

// A TLS session on `socket` checked against `pin`; null when the handshake fails.
inline std::unique_ptr<net::TlsClientStream> tls_on(net::Socket socket, const std::string& pin,
                                                    std::vector<std::string> protocols) {
  net::TlsClientOptions options;
  options.protocols = std::move(protocols);
  options.verifier = std::make_shared<PinCheck>(pin);
  net::Result<net::TlsClientConfig> config = net::TlsClientConfig::create(std::move(options));
  EXPECT_TRUE(config.ok());
  if (!config.ok()) return nullptr;
  net::Result<std::unique_ptr<net::TlsClientStream>> stream =
      config.value().connect(std::move(socket));
  return stream.ok() ? stream.take() : nullptr;
}

inline std::unique_ptr<net::TlsClientStream> tls(std::uint16_t port, const std::string& pin,
                                                 std::vector<std::string> protocols = {
                                                     "orvix-hd3", "orvix-hd2", "orvix-hd1"}) {
  return tls_on(dial(port), pin, std::move(protocols));
}

inline bool send(net::Channel& c, std::string_view text) {
  return c.write_all({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}).ok();
}

// Bytes up to and including the first line feed, or all there were when the stream ended
// first. Reads byte by byte, so nothing after the line is taken.
inline std::string read_line(net::Channel& c) {
  std::string line;
  std::uint8_t b = 0;
  while (line.empty() || line.back() != '\n') {
    const net::Result<std::size_t> got = c.read({&b, 1});
    if (!got || got.value() == 0) break;
    line += static_cast<char>(b);
  }
  return line;
}

// Everything until the end of the stream.
inline std::string read_all(net::Channel& c) {
  std::string all;
  std::uint8_t buf[65536];
  for (;;) {
    const net::Result<std::size_t> got = c.read(buf);
    if (!got || got.value() == 0) return all;
    all.append(reinterpret_cast<const char*>(buf), got.value());
  }
}

inline std::string live(std::string_view base, std::string_view token) {
  return "{\"op\":\"live\",\"base\":" + std::string(base) + ",\"token\":\"" + std::string(token) +
         "\"}\n";
}

// A client connection with a read buffer: request lines out, reply lines in.
struct Session {
  explicit Session(std::unique_ptr<net::Channel> s)
      : stream(std::move(s)), reader(std::make_unique<net::BufferedReader>(*stream, 1 << 16)) {}

  // The next line with its line feed (without one when the stream ended first).
  std::string line() {
    std::string text;
    if (!reader->read_line(text, 64u << 20).ok()) return {};
    return text;
  }
  // One request and its reply line without the line feed; empty when none came.
  std::string request(std::string_view text) {
    EXPECT_TRUE(send(*stream, text));
    std::string reply = line();
    if (!reply.empty() && reply.back() == '\n') reply.pop_back();
    return reply;
  }

  std::unique_ptr<net::Channel> stream;
  std::unique_ptr<net::BufferedReader> reader;
};

}  // namespace share_test
