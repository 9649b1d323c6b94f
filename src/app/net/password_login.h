// Reaching a sharing PC named by a device ID or a LAN address: the TLS dialler (directly,
// or through the ID relay: HTTP upgrade, join line, then TLS end to end on the same
// connection), the fingerprint probe and the password login that returns an invitation.
// The viewer transport dials relay invitations here.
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
#include <QString>

#include "app/net/async_wait.h"
#include "app/net/login_target.h"
#include "app/net/socket_io.h"
#include "app/net/viewer_error.h"

namespace connection {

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
  CancelToken token;   // ends the dial (its attempts and waits) when cancelled
  TimeLimit deadline;  // the caller's overall limit; passing it is a time-out
};

// An open TLS connection to the sharing PC whose application protocol is the relay
// viewer protocol and, when `pin` is given, whose certificate has that fingerprint. A
// device ID goes through the relay and is retried (at most four times within 4.8 s) on
// "offline", "unavailable", socket errors and time-outs; a failed TLS handshake is not
// retried; a LAN target is dialled once.
QCoro::Task<Result<TlsSocketPtr>> openViewerSocket(QString target, std::optional<QString> pin,
                                                   DialOptions options = {});

// The fingerprint of the sharing PC's certificate (a full relay join for a device ID).
QCoro::Task<Result<QString>> probeFingerprint(QString target, DialOptions options = {});

// Logs in with `password` and returns the invitation: "orvix+relay://" for a device ID,
// "orvix+tls://" otherwise, with the pin and the issued token.
QCoro::Task<Result<QString>> passwordLogin(QString target, QString pin, QString password,
                                           DialOptions options = {});

}  // namespace connection
