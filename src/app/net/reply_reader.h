// One reply line of the viewer's stream protocols, kept as the chunks the connection
// delivered: it is never joined here, only copied once into the decoder's buffer (or, for
// a short reply, joined by smallReply).
#pragma once

#include <cstddef>
#include <vector>

#include <qcoro/qcorotask.h>
#include <QByteArray>

#include "app/net/async_wait.h"
#include "app/net/viewer_error.h"

class QTcpSocket;

namespace connection {

inline constexpr std::size_t kMaxFragments = 65'536;
inline constexpr std::size_t kMaxReplyBytes = 41'943'040;

class Packet {
 public:
  // Ignores an empty buffer; "too_many_fragments" once kMaxFragments are held.
  Status add(QByteArray buffer);
  // Copies the fragments one after another to `target` (which holds `capacity` bytes);
  // false when they do not fit.
  bool copyInto(char* target, std::size_t capacity) const;
  // The only fragment itself, or the fragments joined.
  QByteArray smallReply() const;

  const std::vector<QByteArray>& fragments() const { return fragments_; }
  std::size_t length() const { return length_; }

 private:
  std::vector<QByteArray> fragments_;
  std::size_t length_ = 0;
};

// Reads one line of at most `limit` bytes before its line feed; the line feed must be the
// last byte of its chunk. Errors: "input_too_large", "too_many_fragments",
// "unexpected_reply" (format); "session_closed" and other socket errors; time-out.
QCoro::Task<Result<Packet>> readReply(QTcpSocket* socket, std::size_t limit, TimeLimit deadline,
                                      CancelToken token);

}  // namespace connection
