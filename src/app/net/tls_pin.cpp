#include "app/net/tls_pin.h"

#include <memory>

#include <QCryptographicHash>
#include <QPointer>
#include <QSslCertificate>
#include <QSslSocket>

#include "app/net/socket_io.h"

namespace connection {

QString fingerprint(const QSslCertificate& certificate) {
  return QString::fromLatin1(certificate.digest(QCryptographicHash::Sha256).toHex());
}

QSslConfiguration pinnedConfiguration() {
  QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
  configuration.setCaCertificates({});
  configuration.setPeerVerifyMode(QSslSocket::VerifyPeer);
  configuration.setProtocol(QSsl::TlsV1_2OrLater);
  return configuration;
}

QCoro::Task<Status> handshake(QSslSocket* socket, TlsParams params, TimeLimit deadline,
                              CancelToken token) {
  QPointer<QSslSocket> alive(socket);
  QSslConfiguration configuration = params.base;
  configuration.setAllowedNextProtocols(params.protocols);
  socket->setSslConfiguration(configuration);

  // The check during the handshake: the pinned certificate's errors (it is self-signed
  // and no root is trusted) are ignored; any other certificate ends the handshake.
  auto refused = std::make_shared<bool>(false);
  const std::optional<QString> pin = params.pin;
  const QMetaObject::Connection check = QObject::connect(
      socket, &QSslSocket::sslErrors, socket, [socket, pin, refused](const QList<QSslError>&) {
        if (!pin || fingerprint(socket->peerCertificate()) == *pin) {
          socket->ignoreSslErrors();
        } else {
          *refused = true;
        }
      });
  socket->startClientEncryption();

  std::optional<ViewerError> failure;
  for (;;) {
    if (!alive || !token.live()) {
      failure = ViewerError::state(ErrorCode::closed);
      break;
    }
    if (alive->isEncrypted()) break;
    if (alive->state() != QAbstractSocket::ConnectedState) {
      failure = socketFailure(*alive);
      break;
    }
    Waiter waiter(deadline, token);
    waiter.on(alive.data(), &QSslSocket::encrypted)
        .on(alive.data(), &QAbstractSocket::disconnected)
        .on(alive.data(), &QAbstractSocket::errorOccurred);
    const Woken why = co_await waiter.wait();
    if (why != Woken::event) {
      failure = wakeFailure(why, Limits{deadline, {}});
      break;
    }
    // An error that leaves the socket connected (a refused certificate) ends it too.
    if (alive && !alive->isEncrypted() && alive->error() != QAbstractSocket::UnknownSocketError) {
      failure = socketFailure(*alive);
      break;
    }
  }
  QObject::disconnect(check);
  if (failure) {
    if (failure->isState(ErrorCode::closed)) co_return *failure;
    if (*refused) co_return ViewerError::state(ErrorCode::tls_mismatch);
    // The peer ending the connection or answering with something that is not TLS fails
    // the handshake, whatever the socket reported.
    if (failure->kind == ErrorKind::socket) co_return ViewerError::tls();
    co_return *failure;
  }
  // Checked again after the handshake, whatever the check above decided.
  const QSslCertificate peer = alive->peerCertificate();
  if (peer.isNull()) co_return ViewerError::state(ErrorCode::tls_mismatch);
  if (params.pin && fingerprint(peer) != *params.pin)
    co_return ViewerError::state(ErrorCode::tls_mismatch);
  co_return Status();
}

}  // namespace connection
