// The viewer's endpoint text and the four forms it may take: the ID relay
// ("orvix+relay://"), direct TLS ("orvix+tls://"), loopback TCP ("orvix://127.0.0.1") and
// loopback HTTP ("http://127.0.0.1"), with the patterns that pick a form apart.
// UI thread only.
#pragma once

#include <optional>

#include <QRegularExpressionMatch>
#include <QString>

namespace connection {

// The viewer's endpoint: ORVIX_SOCKET when that variable exists (even empty), else
// ORVIX_URL when it exists, else empty; read from the environment on first use. The root
// screen assigns and clears it; every transport copies it once when it is made.
QString endpoint();
void setEndpoint(const QString& text);
// The start value above, read now (tests).
QString endpointFromEnvironment();

// True exactly when `text` is a relay, direct TLS, loopback or loopback HTTP endpoint.
bool validEndpoint(const QString& text);

// The direct TLS pattern, only when the address and port also pass their range checks.
// Groups: 1 IPv4 address, 2 port, 3 pin, 4 token.
std::optional<QRegularExpressionMatch> tlsAddress(const QString& text);
// The loopback pattern ("orvix://127.0.0.1:port#token"), port at most 65535. Group 1 port.
std::optional<QRegularExpressionMatch> loopbackAddress(const QString& text);
// The loopback HTTP rule ("http://127.0.0.1:port..." with a fragment, no user info).
bool loopbackHttp(const QString& text);

}  // namespace connection
