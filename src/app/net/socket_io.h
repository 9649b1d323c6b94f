// The application's TCP plumbing on the UI event loop: an IPv4 connect that keeps the OS error
// number of a failure (Qt folds several into one), adopting the connected descriptor into a
// QTcpSocket or QSslSocket, reading the next chunk and writing until flushed.
//
// Every operation takes a deadline and a cancel token and re-checks after each wait that
// the socket still exists. Sockets are owned through SocketPtr, which aborts the socket and
// deletes it from the event loop (never inside one of its own signals).
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>

#include <qcoro/qcorotask.h>
#include <QByteArray>
#include <QHostAddress>
#include <QTcpSocket>

#include "app/net/async_wait.h"
#include "app/net/viewer_error.h"

class QSslSocket;

namespace connection {

struct SocketDeleter {
  void operator()(QTcpSocket* socket) const;
};
using SocketPtr = std::unique_ptr<QTcpSocket, SocketDeleter>;
using TlsSocketPtr = std::unique_ptr<QSslSocket, SocketDeleter>;

// How a wait that ran out is reported: past `overall` (the caller's whole time limit) it is
// a time-out; past only the connect limit it is a socket error "connect_timeout" carrying
// the OS number for "timed out".
struct Limits {
  TimeLimit overall;
  TimeLimit step;
};

// A non-blocking connect to address:port (IPv4). The result is the connected descriptor,
// owned by the caller. Failures: socket error with the OS number; time-out; "closed" when
// the token ends first.
QCoro::Task<Result<int>> connectTcp(quint32 ipv4, quint16 port, Limits limits, CancelToken token);

// Wraps a connected descriptor (closes it when that fails).
Result<SocketPtr> adoptPlain(int fd);
Result<TlsSocketPtr> adoptTls(int fd);

// The next chunk received (never empty). The connection ending gives the socket error
// "session_closed"; a reset or other failure a socket error of its own.
QCoro::Task<Result<QByteArray>> nextChunk(QTcpSocket* socket, TimeLimit deadline,
                                          CancelToken token);

// Writes `bytes` and waits until the socket has handed them all to the system.
QCoro::Task<Status> writeAll(QTcpSocket* socket, const QByteArray& bytes, TimeLimit deadline,
                             CancelToken token);

// The error value of a socket that failed or ended.
ViewerError socketFailure(const QAbstractSocket& socket);

// The error for a wait that ended without its event.
ViewerError wakeFailure(Woken why, const Limits& limits);

}  // namespace connection
