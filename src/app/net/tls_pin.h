// TLS client handshakes that trust one certificate, named by its pin: the lower-case hex
// SHA-256 of its DER bytes. The security context holds no root certificates, so every
// certificate reaches the pin check while the handshake runs; the pin is checked again
// once the handshake has finished, so a certificate that would verify on its own is still
// refused unless it is the pinned one.
#pragma once

#include <optional>

#include <qcoro/qcorotask.h>
#include <QByteArrayList>
#include <QSslConfiguration>
#include <QString>

#include "app/net/async_wait.h"
#include "app/net/viewer_error.h"

class QSslCertificate;
class QSslSocket;

namespace connection {

QString fingerprint(const QSslCertificate& certificate);

// TLS 1.2 or later, no root certificates, the peer always sent to the check.
QSslConfiguration pinnedConfiguration();

struct TlsParams {
  QByteArrayList protocols;    // offered application protocols, in order
  std::optional<QString> pin;  // none: any certificate (the fingerprint probe)
  QSslConfiguration base = pinnedConfiguration();
};

// Runs the client handshake on a connected, not yet encrypted socket. "tls_mismatch"
// when the check refused the certificate, when there is none, or when its fingerprint
// differs from the pin after the handshake; any other failure (the peer closing or
// answering with something that is not TLS among them) a TLS error;
// "closed" when the token ends first; a time-out after `deadline`.
QCoro::Task<Status> handshake(QSslSocket* socket, TlsParams params, TimeLimit deadline,
                              CancelToken token);

}  // namespace connection
