// The TLS application protocols of the sessions, as offered on the wire.
#pragma once

#include <array>
#include <string_view>

namespace protocol {

// A direct viewer session offers these, newest first; the host's choice is never read.
inline constexpr std::array<std::string_view, 3> kViewerProtocols = {"orvix-hd3", "orvix-hd2",
                                                                     "orvix-hd1"};
// A viewer session through the ID relay offers this one alone and requires it.
inline constexpr std::string_view kRelayViewerProtocol = "orvix-hd1";
// A browser viewing a LAN share speaks HTTP/1.1 on the same listener (browsers offer it
// after "h2"; the listener never selects "h2").
inline constexpr std::string_view kBrowserProtocol = "http/1.1";
// An AI session offers this one alone and requires it.
inline constexpr std::string_view kAiProtocol = "orvix-ai1";

}  // namespace protocol
