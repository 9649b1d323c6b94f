/*
 * Turns one invitation line into a TLS connection in a fixed order: read and parse the line, build
 * the TLS configuration around its pin, open the socket, shake hands, check the agreed protocol.
 * Each step returns its error at once, so no socket is opened for a line that does not parse.
 */
#include "agent/lan.h"

#include <optional>
#include <string_view>

#include "agent/invitation.h"
#include "net/certificate_pin.h"
#include "net/tls_client.h"

namespace agent::lan {
namespace {

net::IoError invalid_invitation() { return net::IoError::other("invalid AI invitation"); }

// The handshake's failure when the host's certificate is not the invitation's (invalid_data).
constexpr const char* kPinMismatch = "AI invitation certificate mismatch";

}  // namespace

net::Result<Connection> connect(net::BufferedReader& reader, const net::TcpOptions& tcp) {
  std::string line;
  net::Result<std::size_t> got = reader.read_line(line, kInvitationLineLimit);
  if (!got) return got.error();
  // A line without its newline was cut short by the end of input or by the length limit, so it is
  // not parsed as a whole invitation.
  if (line.empty() || line.back() != '\n') return invalid_invitation();
  std::string_view text(line);
  text.remove_suffix(1);
  if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
  const std::optional<Invitation> invitation = parse(text);
  if (!invitation) return invalid_invitation();

  net::Result<net::TlsClientConfig> config = net::TlsClientConfig::create(
      {{std::string(kProtocol)},
       std::make_shared<const net::CertificatePin>(std::string(invitation->pin), kPinMismatch)});
  if (!config) return config.error();

  net::Result<net::Socket> socket =
      net::tcp_connect(invitation->address.octets, invitation->address.port, tcp);
  if (!socket) return socket.error();

  net::Result<std::unique_ptr<net::TlsClientStream>> stream =
      config.value().connect(socket.take(), tcp.io_timeout);
  if (!stream) return stream.error();
  // A TLS handshake can succeed without any application protocol being agreed, so its success
  // alone does not settle this.
  if (stream.value()->negotiated_protocol() != kProtocol) {
    return net::IoError::other("AI protocol not negotiated");  // dropping the stream closes it
  }
  return Connection{stream.take(), std::string(invitation->token)};
}

}  // namespace agent::lan
