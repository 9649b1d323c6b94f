#include "app/net/socket_io.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <cerrno>

#include <QPointer>
#include <QSocketNotifier>
#include <QSslSocket>

namespace connection {

void SocketDeleter::operator()(QTcpSocket* socket) const {
  if (socket == nullptr) return;
  socket->abort();
  socket->deleteLater();
}

ViewerError wakeFailure(Woken why, const Limits& limits) {
  if (why == Woken::cancelled) return ViewerError::state(ErrorCode::closed);
  if (limits.overall && SteadyClock::now() >= *limits.overall) return ViewerError::timeout();
  return ViewerError::socket(ErrorCode::connect_timeout, ETIMEDOUT);
}

QCoro::Task<Result<int>> connectTcp(quint32 ipv4, quint16 port, Limits limits, CancelToken token) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) co_return ViewerError::socket(ErrorCode::socket_open, errno);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(ipv4);
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
    co_return fd;
  }
  if (errno != EINPROGRESS) {
    const int err = errno;
    ::close(fd);
    co_return ViewerError::socket(ErrorCode::connect_failed, err);
  }
  // Writable once the connect has completed or failed.
  auto notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Write);
  Waiter waiter(earlier(limits.overall, limits.step), token);
  waiter.on(notifier.get(), &QSocketNotifier::activated);
  const Woken why = co_await waiter.wait();
  notifier.reset();
  if (why != Woken::event) {
    ::close(fd);
    co_return wakeFailure(why, limits);
  }
  int err = 0;
  socklen_t length = sizeof err;
  if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &length) != 0) err = errno;
  if (err != 0) {
    ::close(fd);
    co_return ViewerError::socket(ErrorCode::connect_failed, err);
  }
  co_return fd;
}

namespace {

template <class Socket>
Result<std::unique_ptr<Socket, SocketDeleter>> adopt(int fd) {
  std::unique_ptr<Socket, SocketDeleter> socket(new Socket);
  if (!socket->setSocketDescriptor(fd)) {
    ::close(fd);
    return ViewerError::socket(ErrorCode::socket_setup);
  }
  return socket;
}

}  // namespace

Result<SocketPtr> adoptPlain(int fd) {
  auto socket = adopt<QTcpSocket>(fd);
  if (!socket) return socket.error();
  return SocketPtr(socket.value().release());
}

Result<TlsSocketPtr> adoptTls(int fd) { return adopt<QSslSocket>(fd); }

ViewerError socketFailure(const QAbstractSocket& socket) {
  switch (socket.error()) {
    case QAbstractSocket::RemoteHostClosedError:
    case QAbstractSocket::UnknownSocketError:
      return ViewerError::socket(ErrorCode::session_closed);
    case QAbstractSocket::ConnectionRefusedError:
      return ViewerError::socket(ErrorCode::connection_refused, ECONNREFUSED);
    case QAbstractSocket::SocketTimeoutError:
      return ViewerError::socket(ErrorCode::socket_timeout, ETIMEDOUT);
    case QAbstractSocket::SslHandshakeFailedError:
    case QAbstractSocket::SslInternalError:
    case QAbstractSocket::SslInvalidUserDataError:
      return ViewerError::tls();
    default:
      return ViewerError::socket(ErrorCode::socket_error);
  }
}

QCoro::Task<Result<QByteArray>> nextChunk(QTcpSocket* socket, TimeLimit deadline,
                                          CancelToken token) {
  QPointer<QTcpSocket> alive(socket);
  for (;;) {
    if (!alive || !token.live()) co_return ViewerError::state(ErrorCode::closed);
    // A peer that keeps sending never outlasts the deadline.
    if (deadline && SteadyClock::now() >= *deadline) co_return ViewerError::timeout();
    if (alive->bytesAvailable() > 0) co_return alive->readAll();
    if (alive->state() != QAbstractSocket::ConnectedState) co_return socketFailure(*alive);
    Waiter waiter(deadline, token);
    // What arrived is read inside readyRead itself: a loop turn sooner.
    waiter.onInside(alive.data(), &QIODevice::readyRead)
        .on(alive.data(), &QAbstractSocket::disconnected)
        .on(alive.data(), &QAbstractSocket::errorOccurred);
    const Woken why = co_await waiter.wait();
    if (why != Woken::event) co_return wakeFailure(why, Limits{deadline, {}});
  }
}

QCoro::Task<Status> writeAll(QTcpSocket* socket, const QByteArray& bytes, TimeLimit deadline,
                             CancelToken token) {
  QPointer<QTcpSocket> alive(socket);
  if (!alive || !token.live()) co_return ViewerError::state(ErrorCode::closed);
  if (alive->write(bytes) != bytes.size()) co_return socketFailure(*alive);
  auto* tls = qobject_cast<QSslSocket*>(socket);
  for (;;) {
    // Hand the system what it takes now; wait only for what is left after that.
    if (alive) alive->flush();
    if (!alive || !token.live()) co_return ViewerError::state(ErrorCode::closed);
    const qint64 left = alive->bytesToWrite() + (tls != nullptr ? tls->encryptedBytesToWrite() : 0);
    if (left == 0) co_return Status();
    if (alive->state() != QAbstractSocket::ConnectedState) co_return socketFailure(*alive);
    Waiter waiter(deadline, token);
    waiter.on(alive.data(), &QIODevice::bytesWritten)
        .on(alive.data(), &QAbstractSocket::disconnected)
        .on(alive.data(), &QAbstractSocket::errorOccurred);
    if (tls != nullptr) waiter.on(tls, &QSslSocket::encryptedBytesWritten);
    const Woken why = co_await waiter.wait();
    if (why != Woken::event) co_return wakeFailure(why, Limits{deadline, {}});
  }
}

}  // namespace connection
