// Blocking TLS I/O over a connected socket, shared by the TLS client and the test server.
// The socket BIO sends with MSG_NOSIGNAL, so a peer that has gone away is a failure and
// never a SIGPIPE; it remembers the OS error of a failed send or recv so that time-outs
// and resets keep their kind.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "net/io_result.h"

struct ssl_st;
struct bio_st;

namespace net {

// A BIO over `fd` (not owned, never closed by the BIO); nullptr when OpenSSL fails.
bio_st* new_socket_bio(int fd);

// The OS error of the BIO's last failed send or recv; 0 after a clean end of stream.
int socket_bio_errno(bio_st* bio);

// While set, every send and recv of the BIO waits for its socket only until `deadline`
// (the socket's own time-outs still apply); past it the BIO fails with ETIMEDOUT as a
// retryable call, so the SSL call reports SSL_ERROR_WANT_* and the connection stays usable.
// An expired deadline still lets through what is ready at once.
void set_socket_bio_deadline(bio_st* bio,
                             std::optional<std::chrono::steady_clock::time_point> deadline);

// The failure of an SSL call that returned `ret`; `what` names the operation.
IoError tls_failure(ssl_st* ssl, int ret, std::string_view what);

// One SSL_read: bytes read, or 0 at the end of the stream (a close_notify or a peer that
// closed the socket without one).
Result<std::size_t> tls_read(ssl_st* ssl, std::span<std::uint8_t> buf);

// SSL_write until every byte is written.
Status tls_write_all(ssl_st* ssl, std::span<const std::uint8_t> bytes);

}  // namespace net
