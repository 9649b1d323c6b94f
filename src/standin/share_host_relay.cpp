// The ID relay in front of the sharing host: a plain TCP listener that takes the HTTP
// upgrade ("GET /vl1", "Connection: Upgrade", "Upgrade: velmora"), answers with status
// 101, reads the "VL1 JOIN <device id>" line, answers "OK" for this host's ID ("offline"
// for any other), and then runs the host's TLS on the same socket, so the TLS session
// runs end to end between the viewer and the host as through a real relay.
#include <algorithm>
#include <cctype>

#include "protocol/limits.h"
#include "standin/share_host.h"
#include "standin/share_host_parts.h"

namespace standin {

namespace {

constexpr std::size_t kUpgradeLimit = protocol::kMaxRelayUpgradeBytes;
constexpr std::size_t kJoinLimit = 64;
constexpr std::string_view kUpgraded =
    "HTTP/1.1 101 Switching Protocols\r\nConnection: Upgrade\r\nUpgrade: velmora\r\n\r\n";

// Reads into `buffer` until it holds `end`; false at the end of the stream, on an error,
// or once it holds more than `limit` bytes without it.
bool read_until(net::Channel& channel, std::string& buffer, std::string_view end,
                std::size_t limit) {
  std::uint8_t chunk[1024];
  while (buffer.find(end) == std::string::npos) {
    if (buffer.size() > limit) return false;
    const net::Result<std::size_t> got = channel.read(chunk);
    if (!got || got.value() == 0) return false;
    buffer.append(reinterpret_cast<const char*>(chunk), got.value());
  }
  return true;
}

// The Host value of an upgrade request that has exactly the relay's form, or nothing.
std::optional<std::string> upgrade_host(std::string_view request) {
  constexpr std::string_view kFirst = "GET /vl1 HTTP/1.1\r\nHost: ";
  constexpr std::string_view kRest = "\r\nConnection: Upgrade\r\nUpgrade: velmora\r\n\r\n";
  if (request.size() <= kFirst.size() + kRest.size() ||
      request.substr(0, kFirst.size()) != kFirst ||
      request.substr(request.size() - kRest.size()) != kRest) {
    return std::nullopt;
  }
  const std::string_view host =
      request.substr(kFirst.size(), request.size() - kFirst.size() - kRest.size());
  if (std::any_of(host.begin(), host.end(), [](char c) {
        return static_cast<unsigned char>(c) <= 0x20 || static_cast<unsigned char>(c) >= 0x7F;
      })) {
    return std::nullopt;
  }
  return std::string(host);
}

// The device ID of a join line (line feed included) that has exactly the relay's form.
std::optional<std::string> joined_id(std::string_view line) {
  constexpr std::string_view kJoin = "VL1 JOIN ";
  if (line.size() != kJoin.size() + 10 || line.substr(0, kJoin.size()) != kJoin ||
      line.back() != '\n') {
    return std::nullopt;
  }
  const std::string_view id = line.substr(kJoin.size(), 9);
  if (id.front() == '0' ||
      !std::all_of(id.begin(), id.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  return std::string(id);
}

}  // namespace

void ShareHost::serve_relay(host::TcpConnection& connection) {
  using Kind = RelayFault::Kind;
  RelayFault fault;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!relay_faults_.empty()) {
      fault = std::move(relay_faults_.front());
      relay_faults_.pop_front();
    }
  }
  const auto refuse = [&](std::string what, std::string_view reply) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      violation(std::move(what));
    }
    share::send(connection, reply);
    connection.close();
  };

  std::string buffer;
  const bool complete = read_until(connection, buffer, "\r\n\r\n", kUpgradeLimit);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!buffer.empty()) record(ShareChannel::relay_dial, buffer);
  }
  if (!complete) {
    if (buffer.size() > kUpgradeLimit)
      refuse("relay upgrade request over 4096 bytes",
             "HTTP/1.1 431 Request Header Fields Too Large\r\n\r\n");
    return;
  }
  const std::optional<std::string> host = upgrade_host(buffer);
  if (!host) {
    refuse(
        "relay upgrade request is not GET /vl1 with Host, Connection and Upgrade in order, alone",
        "HTTP/1.1 400 Bad Request\r\n\r\n");
    return;
  }
  if (!options_.relay_host.empty() && *host != options_.relay_host) {
    refuse("relay upgrade request names another Host", "HTTP/1.1 404 Not Found\r\n\r\n");
    return;
  }
  if (fault.kind == Kind::silent_upgrade) return drain(connection);
  if (fault.kind == Kind::close_upgrade) return connection.close();
  if (!share::send(connection,
                   fault.kind == Kind::upgrade_reply ? std::string_view(fault.bytes) : kUpgraded)) {
    return;
  }

  buffer.clear();
  const bool joined = read_until(connection, buffer, "\n", kJoinLimit);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!buffer.empty()) record(ShareChannel::relay_dial, buffer);
  }
  if (!joined) {
    if (buffer.size() > kJoinLimit) refuse("relay join line too long", "invalid\n");
    return;
  }
  const std::optional<std::string> id = joined_id(buffer);
  if (!id) {
    refuse("relay join line is not \"VL1 JOIN \", nine digits and LF, alone", "invalid\n");
    return;
  }
  if (fault.kind == Kind::silent_join) return drain(connection);
  if (fault.kind == Kind::close_join) return connection.close();
  if (*id != device_id_) {
    share::send(connection, "offline\n");
    connection.close();
    return;
  }
  if (!share::send(connection,
                   fault.kind == Kind::join_reply ? std::string_view(fault.bytes) : "OK\n")) {
    return;
  }

  if (fault.kind == Kind::no_tls) {
    std::uint8_t hello[512];
    (void)connection.read(hello);
    if (!fault.bytes.empty()) share::send(connection, fault.bytes);
    return connection.close();
  }

  static const std::vector<std::string> kNone;
  const std::vector<std::string>& protocols =
      fault.kind == Kind::no_alpn ? kNone : options_.relay_protocols;
  tls_->serve_on(connection.fd(), protocols, [this](TlsServerConnection& c) {
    Link link{c, [&c] { c.close(); }};
    serve_lines(link, Origin::relay);
  });
}

}  // namespace standin
