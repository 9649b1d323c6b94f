/*
 * Offers one opened file through a TLS listener and answers each connection according to the
 * request line it sends. FileSender::start() checks and opens the file, and listen() starts a
 * thread that hashes it and the server whose connections arrive in serve(). There an offer claims
 * the invitation and yields a session, a get streams the data from an offset, and a cancel ends
 * the transfer. Phase, deadline and session are shared under one mutex, and a generation number
 * lets the newest stream replace an older one. The closing line waits for the digest, and the
 * phase becomes done only when the receiver confirms.
 */
#include "host/file_sender.h"

#include <fcntl.h>
#include <openssl/crypto.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "host/file_invite.h"
#include "host/file_pacer.h"
#include "host/tls_server.h"
#include "json/writer.h"

namespace host {

namespace {

using Clock = std::chrono::steady_clock;
using Json = nlohmann::json;

// Small pieces keep each pause short: at 8 MiB a second one of them takes about 7.8 ms.
constexpr std::size_t kPacedChunkBytes = std::size_t{64} << 10;
// A receiver's request line must be whole this long after its handshake, and its word on
// the saved file this long after the last byte.
constexpr std::chrono::milliseconds kFirstLineTime{10000};
constexpr std::chrono::milliseconds kSavedReplyTime{std::chrono::minutes(5)};
// Four paced chunks, so the first four leave without a pause and the fifth waits.
constexpr std::uint64_t kPacedBurstBytes = std::uint64_t{256} << 10;

// The same file, unchanged since it was opened.
bool sameFile(const struct stat& a, const struct stat& b) {
  // The change time is compared as well because a program can set the modification time back after
  // writing, which itself moves the change time.
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
         a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
         a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

// Reads exactly out.size() bytes at `offset`; false on an error or a short file.
bool readAt(int fd, std::span<std::uint8_t> out, std::uint64_t offset) {
  while (!out.empty()) {
    // pread leaves the descriptor's file position alone, so the hasher and a stream can read
    // through the same fd at different offsets. It may return less than asked, hence the loop; 0
    // means the file ended early.
    const ssize_t n = ::pread(fd, out.data(), out.size(), static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    out = out.subspan(static_cast<std::size_t>(n));
    offset += static_cast<std::uint64_t>(n);
  }
  return true;
}

// The end of the data and the closing line after it.
net::Status writeTrailer(net::Channel& channel, const Json& line) {
  // The four zero bytes are a chunk length of 0, which ends the receiver's read loop. Chunks are
  // written whole, so a trailer can also follow partway through the file, to report a failure.
  std::string bytes(4, '\0');
  bytes += json::write(line);
  bytes.push_back('\n');
  return channel.write_all(
      std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

Json failureLine(TransferError e) { return Json{{"error", std::string(code(e))}, {"ok", false}}; }

class Sender final : public FileSender {
 public:
  // Takes over `fd`, which the destructor closes.
  Sender(int fd, const struct stat& st, std::string name, std::string secret, bool priority,
         SendTimings timings)
      : fd_(fd),
        size_(static_cast<std::uint64_t>(st.st_size)),
        stat_(st),
        name_(std::move(name)),
        secret_(std::move(secret)),
        priority_(priority),
        timings_(timings) {}

  ~Sender() override {
    {
      std::unique_lock lock(mutex_);
      stopping_ = true;
      changed_.notify_all();
      // A running stream gets a moment to tell the receiver.
      changed_.wait_for(lock, std::chrono::milliseconds(500), [&] { return active_ == nullptr; });
    }
    // The server goes first because serve() uses the other members, then the hasher, which stops
    // at its next chunk. Only then has fd_ no reader left and can be closed.
    server_.reset();
    if (hasher_.joinable()) hasher_.join();
    ::close(fd_);
    OPENSSL_cleanse(secret_.data(), secret_.size());
  }

  bool listen(std::uint32_t ipv4) {
    // Set before the server starts, since a connection may check it as soon as there is one.
    deadline_ = Clock::now() + timings_.invite;
    hasher_ = std::thread([this] { hashFile(); });
    TlsServerOptions options;
    options.protocols = {std::string(kFileProtocol)};
    options.ipv4 = ipv4;
    options.first_read = kFirstLineTime;
    server_ = TlsServer::start(std::move(options),
                               [this](TlsServerConnection& connection) { serve(connection); });
    if (!server_) return false;
    std::lock_guard lock(mutex_);
    // Can only be built now: the port and the pin come from the started server.
    invite_ = formatFileInvite({ipv4, server_->port(), server_->pin(), secret_});
    return true;
  }

  FileStatus status() override {
    std::lock_guard lock(mutex_);
    // No timer watches the deadline; it takes effect when status() or a request looks at it.
    expireLocked();
    FileStatus s;
    s.phase = phase_;
    s.error = error_;
    s.done = done_;
    s.size = size_;
    s.name = name_;
    s.invite = invite_;
    return s;
  }

 private:
  // complete also covers a receiver that refused the file, as stream() has then set the error
  // itself.
  enum class End : std::uint8_t { complete, lost, stopped, superseded, changed };

  bool finishedLocked() const { return phase_ == "done" || phase_ == "error"; }

  void expireLocked() {
    // A running stream has no deadline here; serve() sets a new one when the stream is lost.
    if ((phase_ == "waiting" || phase_ == "approval" || phase_ == "retry") &&
        Clock::now() >= deadline_) {
      failLocked(TransferError::expired);
    }
  }

  // Overwrites whatever phase there is, so callers first make sure that the transfer has not
  // finished.
  void failLocked(TransferError e) {
    phase_ = "error";
    error_ = e;
    changed_.notify_all();
  }

  // Hashes the whole file apart from the streams, because a resumed stream reads only the rest of
  // it. A stop leaves a partial digest, which is not sent: stopEnd() then reports stopped.
  void hashFile() {
    Sha256Stream hash;
    std::vector<std::uint8_t> buffer(kChunkBytes);
    bool ok = true;
    for (std::uint64_t pos = 0; ok && pos < size_ && !stopping_;) {
      const std::size_t n =
          static_cast<std::size_t>(std::min<std::uint64_t>(kChunkBytes, size_ - pos));
      ok = readAt(fd_, std::span(buffer.data(), n), pos);
      hash.update(std::span(buffer.data(), n));
      pos += n;
    }
    const digest::Digest digest = hash.finish();
    std::lock_guard lock(mutex_);
    if (ok) hash_ = digest;
    // Set after a failed read too, or a stream waiting for the digest would not wake. hash_ stays
    // empty then, and the stream reports changed.
    hashDone_ = true;
    changed_.notify_all();
  }

  void serve(TlsServerConnection& connection) {
    if (connection.negotiated_protocol() != kFileProtocol) return;
    WireReader reader(connection);
    const auto line = reader.line(kRequestLineLimit);
    if (!line) return;
    const auto request = objectOf(*line);
    // Nothing at all for a peer without the secret.
    if (!request || !sameSecret(textOf(*request, "secret"), secret_)) return;
    connection.settle();
    const std::string op = textOf(*request, "op");

    std::unique_lock lock(mutex_);
    expireLocked();
    if (finishedLocked() || stopping_) {
      // A failed transfer repeats its error, such as expired; a finished one answers used.
      const TransferError e = phase_ == "error" ? error_ : TransferError::used;
      lock.unlock();
      writeLine(connection, failureLine(stopping_ ? TransferError::cancelled : e));
      return;
    }
    if (op == "cancel") {
      // The receiver gave up: so does this side, at once.
      if (claimed_ && sameSecret(textOf(*request, "session"), session_)) {
        failLocked(TransferError::cancelled);
        // Closing is what ends the running stream, as neither stopping_ nor generation_ changes
        // here. serve() then finds the phase finished and keeps cancelled.
        if (active_ != nullptr) active_->close();
      }
      lock.unlock();
      writeLine(connection, Json{{"ok", true}});
      return;
    }
    if (op == "offer") {
      if (claimed_) {
        lock.unlock();
        writeLine(connection, failureLine(TransferError::used));
        return;
      }
      // Claimed before the reply is sent and not released again, so a second offer gets used even
      // if the first reply was lost.
      claimed_ = true;
      session_ = randomHex64();
      phase_ = "approval";
      deadline_ = Clock::now() + timings_.approval;
      const Json reply{{"name", name_}, {"ok", true}, {"session", session_}, {"size", size_}};
      // Replies are written without the lock, so a slow peer does not hold up status() or other
      // connections.
      lock.unlock();
      writeLine(connection, reply);
      return;
    }
    // An offset equal to size_ is valid: a receiver that has all 100 of 100 bytes but lost the
    // trailer asks for offset 100 and gets just the trailer.
    const auto offset = request->find("offset");
    if (op != "get" || !claimed_ || !sameSecret(textOf(*request, "session"), session_) ||
        offset == request->end() || !offset->is_number_unsigned() ||
        offset->get<std::uint64_t>() > size_) {
      lock.unlock();
      writeLine(connection, failureLine(TransferError::invalid));
      return;
    }
    // From here on an older stream finds its number out of date. It is closed too, since it may be
    // blocked in a write. The pointer is still good because serve() clears active_ under this lock
    // before it returns.
    const std::uint64_t generation = ++generation_;
    if (active_ != nullptr) active_->close();  // the older stream gives way
    active_ = &connection;
    phase_ = "stream";
    const std::uint64_t start = offset->get<std::uint64_t>();
    done_ = start;
    lock.unlock();

    const End end = stream(connection, reader, start, generation);
    lock.lock();
    // A replaced stream must not clear the pointer of the one that took its place.
    if (active_ == &connection) active_ = nullptr;
    if (generation == generation_ && !finishedLocked()) {
      if (end == End::lost) {
        phase_ = "retry";
        deadline_ = Clock::now() + timings_.reconnect;
      } else if (end == End::changed) {
        failLocked(TransferError::changed);
      } else if (end == End::stopped) {
        failLocked(TransferError::cancelled);
      }
    }
    changed_.notify_all();
  }

  // True while this stream is the current one and nobody cancelled.
  bool currentLocked(std::uint64_t generation) const {
    return !stopping_ && generation == generation_;
  }

  End stopEnd(std::uint64_t generation) const {
    // Called with mutex_ held. complete here means only that nothing stops the stream, and a stop
    // outranks a newer stream.
    return stopping_ ? End::stopped : generation != generation_ ? End::superseded : End::complete;
  }

  End stream(TlsServerConnection& connection, WireReader& reader, std::uint64_t pos,
             std::uint64_t generation) {
    if (!writeLine(connection, Json{{"ok", true}})) return End::lost;
    std::optional<Pacer> pacer;
    // Made anew for each stream, so every connection starts with a full burst.
    if (priority_) pacer.emplace(kPriorityBytesPerSecond, kPacedBurstBytes);
    const std::size_t chunk = priority_ ? kPacedChunkBytes : kChunkBytes;
    // Four bytes in front leave room for the length, so header and data go out in one write.
    std::vector<std::uint8_t> buffer(chunk + 4);
    End end = End::complete;
    while (pos < size_ && end == End::complete) {
      const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(chunk, size_ - pos));
      {
        std::unique_lock lock(mutex_);
        if (pacer) {
          const auto wait = pacer->reserve(n, Clock::now());
          // Waits without holding mutex_, and ends early when the sender stops or a newer stream
          // takes over.
          changed_.wait_for(lock, wait, [&] { return !currentLocked(generation); });
        }
        end = stopEnd(generation);
      }
      if (end != End::complete) break;
      if (!readAt(fd_, std::span(buffer.data() + 4, n), pos)) {
        end = End::changed;
        break;
      }
      const auto length = static_cast<std::uint32_t>(n);
      // Big-endian, as the receiver reads it: 65536 becomes {0, 1, 0, 0}.
      buffer[0] = static_cast<std::uint8_t>(length >> 24);
      buffer[1] = static_cast<std::uint8_t>(length >> 16);
      buffer[2] = static_cast<std::uint8_t>(length >> 8);
      buffer[3] = static_cast<std::uint8_t>(length);
      if (!connection.write_all(std::span(buffer.data(), n + 4))) return End::lost;
      pos += n;
      std::lock_guard lock(mutex_);
      // A replaced stream must not put its own position over the newer one's progress.
      if (generation == generation_) done_ = pos;
    }
    if (end == End::superseded) return end;
    if (end == End::complete) {
      std::unique_lock lock(mutex_);
      // The data can be out before the hasher is through, above all on a resume near the end.
      changed_.wait(lock, [&] { return hashDone_ || !currentLocked(generation); });
      end = stopEnd(generation);
      if (end == End::superseded) return end;
      struct stat now {};
      // Compared after both the sending and the hashing, so a change of size or times since the
      // opening makes the transfer fail instead of vouching for mixed contents.
      if (end == End::complete && (!hash_ || ::fstat(fd_, &now) != 0 || !sameFile(now, stat_))) {
        end = End::changed;
      }
    }
    if (end == End::stopped || end == End::changed) {
      writeTrailer(connection, failureLine(end == End::stopped ? TransferError::cancelled
                                                               : TransferError::changed));
      return end;
    }
    if (!writeTrailer(connection, Json{{"ok", true}, {"sha256", digest::to_hex(*hash_)}})) {
      return End::lost;
    }
    // The receiver checks the digest and keeps the file, then says so.
    connection.read_deadline(Clock::now() + kSavedReplyTime);
    const auto line = reader.line(kReplyLineLimit);
    if (!line) return End::lost;
    const auto result = objectOf(*line);
    std::lock_guard lock(mutex_);
    // The phase is settled here, so serve() has nothing to add after complete. An unreadable
    // answer counts as transfer; a refusal passes on the receiver's own error.
    if (generation == generation_ && !finishedLocked()) {
      if (result && result->value("ok", false) == true) {
        phase_ = "done";
        changed_.notify_all();
      } else {
        failLocked(result ? transferErrorFrom(textOf(*result, "error")) : TransferError::transfer);
      }
    }
    return End::complete;
  }

  const int fd_;
  const std::uint64_t size_;
  // Taken when the file was opened; sameFile() compares against it at the end.
  const struct stat stat_;
  const std::string name_;
  // Not const, so that the destructor can wipe it.
  std::string secret_;
  const bool priority_;
  const SendTimings timings_;

  std::mutex mutex_;
  std::condition_variable changed_;
  std::string invite_;
  std::string phase_ = "waiting";
  TransferError error_ = TransferError::transfer;
  std::uint64_t done_ = 0;
  Clock::time_point deadline_;
  bool claimed_ = false;
  std::string session_;
  // Atomic because hashFile() checks it without the lock.
  std::atomic<bool> stopping_{false};
  std::uint64_t generation_ = 0;
  TlsServerConnection* active_ = nullptr;  // the stream's connection, while it runs
  std::optional<digest::Digest> hash_;
  bool hashDone_ = false;
  std::thread hasher_;
  std::unique_ptr<TlsServer> server_;
};

}  // namespace

result::Result<std::unique_ptr<FileSender>, TransferError> FileSender::start(
    const std::string& path, std::uint32_t ipv4, bool priority, SendTimings timings) {
  // A NUL would cut the path short at c_str(), so the file opened would not be the one whose name
  // was checked.
  if (path.empty() || path.find('\0') != std::string::npos) return TransferError::invalid;
  // Without a slash rfind gives npos, and npos + 1 is 0, so the whole path is the name. A path
  // ending in a slash leaves an empty name, which is refused.
  const std::string name = path.substr(path.rfind('/') + 1);
  if (!safeFileName(name)) return TransferError::invalid;
  // Without waiting: a named pipe would block the open until someone writes to it.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return TransferError::invalid;
  struct stat st {};
  // Asks the open descriptor, not the path, so the file checked is the file sent. Folders, pipes
  // and devices are refused.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return TransferError::invalid;
  }
  ::fcntl(fd, F_SETFL, 0);
  ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  if (static_cast<std::uint64_t>(st.st_size) > kMaxFileBytes) {
    ::close(fd);
    return TransferError::size;
  }
  std::string secret = randomHex64();
  if (secret.empty()) {
    ::close(fd);
    return TransferError::transfer;
  }
  auto sender = std::make_unique<Sender>(fd, st, name, std::move(secret), priority, timings);
  // On failure the Sender's destructor joins the hasher and closes fd, so it must not be closed
  // here again.
  if (!sender->listen(ipv4)) return TransferError::invalid;
  return std::unique_ptr<FileSender>(std::move(sender));
}

}  // namespace host
