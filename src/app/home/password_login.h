// Reaching a sharing PC named by a nine-digit device ID or a LAN address before any
// invitation exists: device IDs and relay invitations, login targets, the TLS dialler
// (directly, or through the ID relay: HTTP upgrade, join line, then TLS end to end on the
// same connection), the fingerprint probe, the password login that returns an invitation,
// and the safety code both sides show. The viewer transport dials relay invitations here.
//
// All network work is asynchronous on the UI event loop and returns values, never throws.
// A dial belongs to whoever passes its CancelToken: once that token ends (its transport
// was closed or reset), the dial stops at its next wait and starts no further attempt.
// Passwords and tokens never appear in an error; the buffers that held a password are
// wiped once it is sent.
#pragma once

#include <chrono>
#include <optional>

#include <qcoro/qcorotask.h>
#include <QHostAddress>
#include <QString>

#include "app/viewer/async_wait.h"
#include "app/viewer/client_native.h"
#include "app/viewer/socket_io.h"

namespace home {

using viewer::CancelToken;
using viewer::Deadline;
using viewer::Result;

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

// The dialler's time limits and retry plan.
struct DialLimits {
  std::chrono::milliseconds relayConnect{2000};
  std::chrono::milliseconds lanConnect{7000};
  std::chrono::milliseconds handshake{7000};
  std::chrono::milliseconds line{7000};
  std::chrono::milliseconds retryWindow{4800};
  std::chrono::milliseconds firstRetry{250};  // doubled on each retry
  int maxRetries = 4;
};

struct DialOptions {
  RelayEndpoint relay = defaultRelay();
  DialLimits limits;
  CancelToken token;  // ends the dial (its attempts and waits) when cancelled
  Deadline deadline;  // the caller's overall limit; passing it is a time-out
};

// An open TLS connection to the sharing PC whose application protocol is "orvix-hd1"
// and, when `pin` is given, whose certificate has that fingerprint. A device ID goes
// through the relay and is retried (at most four times within 4.8 s) on "offline",
// "unavailable", socket errors and time-outs; a LAN target is dialled once.
QCoro::Task<Result<viewer::TlsSocketPtr>> openViewerSocket(QString target,
                                                           std::optional<QString> pin,
                                                           DialOptions options = {});

// The fingerprint of the sharing PC's certificate (a full relay join for a device ID).
QCoro::Task<Result<QString>> probeFingerprint(QString target, DialOptions options = {});

// Logs in with `password` and returns the invitation: "orvix+relay://" for a device ID,
// "orvix+tls://" otherwise, with the pin and the issued token.
QCoro::Task<Result<QString>> passwordLogin(QString target, QString pin, QString password,
                                           DialOptions options = {});

// "1A2B 3C4D 5E6F 7A8B" from a fingerprint beginning 1a2b3c4d5e6f7a8b.
QString safetyCode(const QString& fingerprint);
// `text` in groups of `size` characters joined by single spaces.
QString groupCode(const QString& text, int size);

namespace detail {

// One attempt of openViewerSocket.
QCoro::Task<Result<viewer::TlsSocketPtr>> dial(QString target, std::optional<QString> pin,
                                               const DialOptions& options);

// Reads one short ASCII line of at most `limit` bytes including its LF (the result has no
// LF). With `join`, first reads the relay's upgrade reply and sends the join line.
QCoro::Task<Result<QString>> line(QTcpSocket* socket, int limit, std::optional<QString> join,
                                  const DialOptions& options);

}  // namespace detail

}  // namespace home
