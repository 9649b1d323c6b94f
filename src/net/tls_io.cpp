#include "net/tls_io.h"

#include <poll.h>
#include <sys/socket.h>

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/ssl.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <string>

#include "net/os_error.h"

namespace net {
namespace {

using SteadyClock = std::chrono::steady_clock;

struct SocketBioState {
  int fd = -1;
  int last_errno = 0;
  bool eof = false;
  std::optional<SteadyClock::time_point> deadline;
};

SocketBioState* state_of(BIO* bio) { return static_cast<SocketBioState*>(BIO_get_data(bio)); }

// Waits until the socket is ready for `events` or the deadline has passed (one look when
// it already has). False with last_errno set when it is not ready in time or poll fails.
bool wait_ready(BIO* bio, short events) {
  SocketBioState* st = state_of(bio);
  if (!st->deadline) return true;
  for (;;) {
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(*st->deadline - SteadyClock::now());
    pollfd p{st->fd, events, 0};
    const int n = ::poll(&p, 1, static_cast<int>(std::clamp<long long>(left.count(), 0, INT_MAX)));
    if (n > 0) return true;
    if (n < 0 && errno != EINTR) {
      st->last_errno = errno;
      return false;
    }
    if (n == 0 && left.count() <= 0) {
      st->last_errno = ETIMEDOUT;
      if (events == POLLIN) {
        BIO_set_retry_read(bio);
      } else {
        BIO_set_retry_write(bio);
      }
      return false;
    }
  }
}

int bio_write(BIO* bio, const char* data, int len) {
  SocketBioState* st = state_of(bio);
  BIO_clear_retry_flags(bio);
  st->last_errno = 0;
  if (!wait_ready(bio, POLLOUT)) return -1;
  for (;;) {
    const ssize_t n = ::send(st->fd, data, static_cast<std::size_t>(len), MSG_NOSIGNAL);
    if (n >= 0) return static_cast<int>(n);
    if (errno == EINTR) continue;
    st->last_errno = errno;
    return -1;
  }
}

int bio_read(BIO* bio, char* data, int len) {
  SocketBioState* st = state_of(bio);
  BIO_clear_retry_flags(bio);
  st->last_errno = 0;
  if (!wait_ready(bio, POLLIN)) return -1;
  for (;;) {
    const ssize_t n = ::recv(st->fd, data, static_cast<std::size_t>(len), 0);
    if (n > 0) return static_cast<int>(n);
    if (n == 0) {
      st->eof = true;
      return 0;
    }
    if (errno == EINTR) continue;
    st->last_errno = errno;
    return -1;
  }
}

int bio_puts(BIO* bio, const char* text) {
  return bio_write(bio, text, static_cast<int>(std::char_traits<char>::length(text)));
}

long bio_ctrl(BIO* bio, int cmd, long /*num*/, void* /*ptr*/) {
  switch (cmd) {
    case BIO_CTRL_FLUSH:
      return 1;
    case BIO_CTRL_EOF:
      return state_of(bio)->eof ? 1 : 0;
    default:
      return 0;
  }
}

int bio_create(BIO* bio) {
  BIO_set_data(bio, nullptr);
  BIO_set_init(bio, 0);
  return 1;
}

int bio_destroy(BIO* bio) {
  if (bio == nullptr) return 0;
  delete state_of(bio);
  BIO_set_data(bio, nullptr);
  BIO_set_init(bio, 0);
  return 1;
}

const BIO_METHOD* socket_bio_method() {
  // Built once and kept for the life of the process.
  static BIO_METHOD* const method = [] {
    BIO_METHOD* m = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "orvix socket");
    if (m == nullptr) return m;
    BIO_meth_set_write(m, bio_write);
    BIO_meth_set_read(m, bio_read);
    BIO_meth_set_puts(m, bio_puts);
    BIO_meth_set_ctrl(m, bio_ctrl);
    BIO_meth_set_create(m, bio_create);
    BIO_meth_set_destroy(m, bio_destroy);
    return m;
  }();
  return method;
}

std::string openssl_reason() {
  const unsigned long code = ERR_peek_last_error();
  ERR_clear_error();
  if (code == 0) return "unknown TLS error";
  char text[256];
  ERR_error_string_n(code, text, sizeof text);
  return text;
}

}  // namespace

bio_st* new_socket_bio(int fd) {
  const BIO_METHOD* method = socket_bio_method();
  if (method == nullptr) return nullptr;
  BIO* bio = BIO_new(method);
  if (bio == nullptr) return nullptr;
  auto* st = new SocketBioState;
  st->fd = fd;
  BIO_set_data(bio, st);
  BIO_set_init(bio, 1);
  return bio;
}

int socket_bio_errno(bio_st* bio) {
  SocketBioState* st = bio != nullptr ? state_of(bio) : nullptr;
  return st != nullptr ? st->last_errno : 0;
}

void set_socket_bio_deadline(bio_st* bio, std::optional<SteadyClock::time_point> deadline) {
  if (SocketBioState* st = bio != nullptr ? state_of(bio) : nullptr) st->deadline = deadline;
}

IoError tls_failure(ssl_st* ssl, int ret, std::string_view what) {
  const int code = SSL_get_error(ssl, ret);
  std::string prefix(what);
  if (code == SSL_ERROR_SYSCALL || code == SSL_ERROR_WANT_READ || code == SSL_ERROR_WANT_WRITE) {
    // Our BIO never asks for a retry, so these come from the socket itself.
    const int err =
        std::max(socket_bio_errno(SSL_get_rbio(ssl)), socket_bio_errno(SSL_get_wbio(ssl)));
    ERR_clear_error();
    if (err != 0) return os_error(err, prefix);
    return {ErrorKind::unexpected_eof, prefix + ": connection closed by peer"};
  }
  if (code == SSL_ERROR_ZERO_RETURN) {
    ERR_clear_error();
    return {ErrorKind::unexpected_eof, prefix + ": connection closed by peer"};
  }
  return {ErrorKind::invalid_data, prefix + ": " + openssl_reason()};
}

Result<std::size_t> tls_read(ssl_st* ssl, std::span<std::uint8_t> buf) {
  if (buf.empty()) return std::size_t{0};
  ERR_clear_error();
  const int len = static_cast<int>(std::min<std::size_t>(buf.size(), INT_MAX));
  const int n = SSL_read(ssl, buf.data(), len);
  if (n > 0) return static_cast<std::size_t>(n);
  const int code = SSL_get_error(ssl, n);
  if (code == SSL_ERROR_ZERO_RETURN) return std::size_t{0};
  if (code == SSL_ERROR_SSL &&
      ERR_GET_REASON(ERR_peek_error()) == SSL_R_UNEXPECTED_EOF_WHILE_READING) {
    ERR_clear_error();
    return std::size_t{0};
  }
  if (code == SSL_ERROR_SYSCALL && socket_bio_errno(SSL_get_rbio(ssl)) == 0 &&
      ERR_peek_error() == 0) {
    return std::size_t{0};  // the peer closed the socket
  }
  return tls_failure(ssl, n, "TLS read failed");
}

Status tls_write_all(ssl_st* ssl, std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    ERR_clear_error();
    const int len = static_cast<int>(std::min<std::size_t>(bytes.size(), INT_MAX));
    const int n = SSL_write(ssl, bytes.data(), len);
    if (n <= 0) {
      IoError e = tls_failure(ssl, n, "TLS write failed");
      // A peer that closed the connection is a broken pipe, whatever the TLS layer saw.
      if (e.kind == ErrorKind::unexpected_eof) e.kind = ErrorKind::broken_pipe;
      return e;
    }
    bytes = bytes.subspan(static_cast<std::size_t>(n));
  }
  return {};
}

}  // namespace net
