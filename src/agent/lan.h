// Opening an AI session: one invitation line from a buffered reader, then TCP (8 s connect
// time-out, no-delay, 8 s read and write time-outs) and TLS 1.3/1.2 offering the single
// application protocol "orvix-ai1", no server name, the certificate pin as the only check;
// the whole handshake has the 8 s of the read and write time-outs.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "net/buffered_reader.h"
#include "net/channel.h"
#include "net/io_result.h"
#include "net/tcp.h"
#include "protocol/alpn.h"
#include "protocol/limits.h"

namespace agent::lan {

inline constexpr std::size_t kInvitationLineLimit = protocol::kMaxInvitationLineBytes;
inline constexpr std::string_view kProtocol = protocol::kAiProtocol;

struct Connection {
  std::unique_ptr<net::Channel> stream;  // the TLS client stream; owns the socket
  std::string token;
};

// Consumes one line from `reader` (bytes behind it stay buffered), connects and returns
// the stream and the token. Failures: "invalid AI invitation", the socket's or the
// handshake's own failure (a pin mismatch is invalid_data and mentions "AI invitation
// certificate mismatch"), "AI protocol not negotiated". Nothing of the line appears in any
// failure. `tcp` holds the socket time-outs (8 s each unless a test shortens them); its
// I/O time-out also bounds the handshake as a whole.
net::Result<Connection> connect(net::BufferedReader& reader, const net::TcpOptions& tcp = {});

}  // namespace agent::lan
