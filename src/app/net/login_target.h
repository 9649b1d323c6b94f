// Naming a sharing PC before any invitation exists: nine-digit device IDs, relay
// invitations ("orvix+relay://<device ID>#<pin>.<token>"), the targets a password login
// accepts, where the ID relay listens, and the safety code both sides show. No I/O.
#pragma once

#include <optional>

#include <QString>
#include <QtGlobal>

namespace connection {

// True when the whole text is a device ID: nine digits, the first not 0.
bool isDeviceId(const QString& text);

struct RelayLink {
  QString deviceId;
  QString pin;
  QString token;
};
// "orvix+relay://<device ID>#<pin>.<token>", or none.
std::optional<RelayLink> relayMatch(const QString& text);

// A device ID (spaces removed), or "a.b.c.d:port" in a private, shared or loopback range
// (a bare address gets port 21118); none otherwise.
std::optional<QString> loginTarget(const QString& typed);

// Where the ID relay listens (IPv4, port 80) and the host name its upgrade request names.
// The defaults are build settings (ORVIX_RELAY_ADDRESS, ORVIX_RELAY_HOST).
struct RelayEndpoint {
  quint32 address = 0;
  quint16 port = 80;
  QString host;
};
RelayEndpoint defaultRelay();

// "1A2B 3C4D 5E6F 7A8B" from a fingerprint beginning 1a2b3c4d5e6f7a8b.
QString safetyCode(const QString& fingerprint);
// `text` in groups of `size` characters joined by single spaces.
QString groupCode(const QString& text, int size);

}  // namespace connection
