#include "app/net/reply_reader.h"

#include <cstring>

#include "app/net/socket_io.h"

namespace connection {

Status Packet::add(QByteArray buffer) {
  if (buffer.isEmpty()) return Status();
  if (fragments_.size() >= kMaxFragments) return ViewerError::format(ErrorCode::too_many_fragments);
  length_ += static_cast<std::size_t>(buffer.size());
  fragments_.push_back(std::move(buffer));
  return Status();
}

bool Packet::copyInto(char* target, std::size_t capacity) const {
  std::size_t at = 0;
  for (const QByteArray& fragment : fragments_) {
    const auto size = static_cast<std::size_t>(fragment.size());
    if (size > capacity - at) return false;
    std::memcpy(target + at, fragment.constData(), size);
    at += size;
  }
  return true;
}

QByteArray Packet::smallReply() const {
  if (fragments_.size() == 1) return fragments_.front();
  QByteArray joined(static_cast<qsizetype>(length_), Qt::Uninitialized);
  copyInto(joined.data(), length_);
  return joined;
}

QCoro::Task<Result<Packet>> readReply(QTcpSocket* socket, std::size_t limit, TimeLimit deadline,
                                      CancelToken token) {
  Packet packet;
  for (;;) {
    Result<QByteArray> chunk = co_await nextChunk(socket, deadline, token);
    if (!chunk) co_return chunk.error();
    QByteArray& bytes = chunk.value();
    const auto size = static_cast<std::size_t>(bytes.size());
    if (packet.length() + size > limit + 1)
      co_return ViewerError::format(ErrorCode::input_too_large);
    const qsizetype feed = bytes.indexOf('\n');
    if (feed < 0) {
      if (Status added = packet.add(std::move(bytes)); !added) co_return added.error();
      continue;
    }
    if (feed != bytes.size() - 1) co_return ViewerError::format(ErrorCode::unexpected_reply);
    bytes.truncate(feed);  // in place: the chunk is not shared
    if (Status added = packet.add(std::move(bytes)); !added) co_return added.error();
    co_return packet;
  }
}

}  // namespace connection
