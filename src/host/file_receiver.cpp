/*
 * Fetches one offered file on a worker thread while status() and save() are called from outside.
 * The worker claims the invitation on a first connection, waits until save() has created the file,
 * then asks for the data on further connections, each starting at the offset already written,
 * until the trailer's digest matches and the file is published. State that both sides use is kept
 * under one mutex, and one condition variable carries save() and destruction to the worker.
 * Destroying an unfinished receiver aborts the open connection, joins the worker and leaves the
 * sender's cancel notice to a detached thread.
 */
#include "host/file_receiver.h"

#include <openssl/crypto.h>
#include <sys/socket.h>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "host/file_store.h"
#include "net/certificate_pin.h"
#include "net/tcp.h"
#include "net/tls_client.h"

namespace host {

namespace {

// The cancel notices still on their way to senders. Each runs on a thread of its own so
// that closing a receiver never waits for the network; the process waits for them (a few
// seconds at most) at its end, so that none is cut off inside the TLS library while that
// is being torn down.
class CancelNotices {
 public:
  // Made on first use, after the TLS library: so it is destroyed before that library's
  // own clean-up runs.
  static CancelNotices& instance() {
    static CancelNotices notices;
    return notices;
  }

  void send(std::function<void()> notice) {
    {
      // Counted before the thread exists, so a destructor that runs in between already sees the
      // notice and waits for it.
      std::lock_guard lock(mutex_);
      ++running_;
    }
    std::thread([this, notice = std::move(notice)]() mutable {
      notice();
      notice = nullptr;  // its dialer and secret go before the count drops
      std::lock_guard lock(mutex_);
      // Notified with mutex_ still held: the destructor cannot return and take idle_ away while
      // this thread is still using it.
      if (--running_ == 0) idle_.notify_all();
    }).detach();
  }

  ~CancelNotices() {
    std::unique_lock lock(mutex_);
    idle_.wait_for(lock, std::chrono::seconds(5), [this] { return running_ == 0; });
  }

 private:
  CancelNotices() = default;
  std::mutex mutex_;
  std::condition_variable idle_;
  int running_ = 0;
};

using Clock = std::chrono::steady_clock;
using Json = nlohmann::json;

// The handshake's failure when the sender's certificate is not the invitation's.
constexpr const char* kPinMismatch = "file invitation certificate mismatch";

class TlsLink final : public FileLink {
 public:
  TlsLink(std::unique_ptr<net::TlsClientStream> stream, int fd)
      : stream_(std::move(stream)), fd_(fd) {}
  net::Result<std::size_t> read(std::span<std::uint8_t> buf) override { return stream_->read(buf); }
  net::Status write_all(std::span<const std::uint8_t> bytes) override {
    return stream_->write_all(bytes);
  }
  net::Status flush() override { return {}; }
  // Shuts the socket down without closing it: a blocked read or write returns, while the
  // descriptor number stays taken until stream_ goes and cannot come to mean another file
  // meanwhile.
  void abort() override { ::shutdown(fd_, SHUT_RDWR); }

 private:
  std::unique_ptr<net::TlsClientStream> stream_;
  int fd_;  // the stream's socket, owned by it
};

class TlsDialer final : public FileDialer {
 public:
  result::Result<std::unique_ptr<FileLink>, TransferError> dial(const FileInvite& invite) override {
    // Splits the address into octets, first one first: 0x01020304 gives {1, 2, 3, 4}.
    const std::array<std::uint8_t, 4> address = {
        static_cast<std::uint8_t>(invite.ipv4 >> 24), static_cast<std::uint8_t>(invite.ipv4 >> 16),
        static_cast<std::uint8_t>(invite.ipv4 >> 8), static_cast<std::uint8_t>(invite.ipv4)};
    net::TcpOptions options;
    options.connect_timeout = std::chrono::seconds(3);  // a LAN peer answers at once
    options.io_timeout = std::chrono::seconds(10);
    auto socket = net::tcp_connect(address, invite.port, options);
    if (!socket) return TransferError::unreachable;
    // Noted now because the socket is moved into the TLS stream below, and abort() needs the
    // number later.
    const int fd = socket->fd();
    const auto pin = std::make_shared<const net::CertificatePin>(invite.pin, kPinMismatch);
    auto config = net::TlsClientConfig::create({{std::string(kFileProtocol)}, pin});
    if (!config) return TransferError::unreachable;
    auto stream = config->connect(std::move(socket.value()));
    if (!stream) {
      // The pin is kept so that it can be asked why the handshake failed. The difference matters
      // to fetch(), which ends the transfer on tls but lets unreachable be dialled again.
      return pin->refused() ? TransferError::tls : TransferError::unreachable;
    }
    if ((*stream)->negotiated_protocol() != kFileProtocol) return TransferError::unreachable;
    return std::unique_ptr<FileLink>(std::make_unique<TlsLink>(std::move(stream.value()), fd));
  }
};

// The error a refusing reply names.
TransferError refusalOf(const Json& reply) { return transferErrorFrom(textOf(reply, "error")); }

// A reply without "ok" counts as a refusal.
bool accepted(const Json& reply) { return reply.value("ok", false) == true; }

class Receiver final : public FileReceiver {
 public:
  Receiver(FileInvite invite, std::shared_ptr<FileDialer> dialer, ReceiveTimings timings)
      : invite_(std::move(invite)), dialer_(std::move(dialer)), timings_(timings) {
    ip_ = ipv4Text(invite_.ipv4);
    // Started last, with ip_ set and the other members built, since run() may use them at once.
    worker_ = std::thread([this] { run(); });
  }

  ~Receiver() override {
    bool tellSender = false;
    {
      std::lock_guard lock(mutex_);
      // Set under the lock that also guards link_: either connect() has stored its link, which is
      // aborted below, or it finds stopping_ set afterwards and drops the link itself.
      stopping_ = true;
      // Without a session no offer was taken up, so there is nothing to cancel. A transfer that
      // failed after its offer still sends the notice.
      tellSender = !session_.empty() && phase_ != "done";
      if (link_ != nullptr) link_->abort();
      changed_.notify_all();
    }
    worker_.join();
    file_.reset();
    // The sender learns of the cancel on a connection of its own, so that closing here
    // never waits for the network.
    if (tellSender) {
      // The notice may outlive this object, so it holds its own copies and a share of the dialer,
      // and wipes its copy of the secret itself.
      CancelNotices::instance().send([dialer = dialer_, invite = invite_,
                                      session = session_]() mutable {
        if (auto link = dialer->dial(invite)) {
          WireReader reader(**link);
          if (writeLine(**link,
                        Json{{"op", "cancel"}, {"secret", invite.secret}, {"session", session}})) {
            (void)reader.line(kReplyLineLimit);
          }
        }
        OPENSSL_cleanse(invite.secret.data(), invite.secret.size());
      });
    }
    OPENSSL_cleanse(invite_.secret.data(), invite_.secret.size());
  }

  FileStatus status() override {
    std::lock_guard lock(mutex_);
    return statusLocked();
  }

  FileStatus save(const std::string& dir) override {
    std::lock_guard lock(mutex_);
    // Creates the file only in the offer phase. In another unfinished phase the call ends the
    // transfer with invalid, for instance a second save() while streaming; once the transfer has
    // ended, it leaves the stored result alone.
    if (phase_ == "offer" && !saved_) {
      auto file = ReceivedFile::create(dir, name_);
      if (file) {
        file_ = std::move(file.value());
        saved_ = true;
        phase_ = "stream";
        done_ = 0;
      } else {
        failLocked(file.error());
      }
    } else if (!finishedLocked()) {
      failLocked(TransferError::invalid);
    } else {
      return failedStatus(TransferError::invalid);
    }
    changed_.notify_all();
    return statusLocked();
  }

 private:
  enum class Outcome : std::uint8_t { done, lost, failed };
  // `error` counts only with failed; after lost, run() dials again.
  struct Step {
    Outcome outcome;
    TransferError error = TransferError::transfer;
  };

  FileStatus statusLocked() const {
    FileStatus s;
    s.phase = phase_;
    s.error = error_;
    s.done = done_;
    s.size = size_;
    s.name = name_;
    s.ip = ip_;
    return s;
  }

  bool finishedLocked() const { return phase_ == "done" || phase_ == "error"; }

  void failLocked(TransferError e) {
    // A later failure must not replace the first error or a finished transfer.
    if (finishedLocked()) return;
    phase_ = "error";
    error_ = e;
    changed_.notify_all();
  }

  void fail(TransferError e) {
    std::lock_guard lock(mutex_);
    failLocked(e);
  }

  result::Result<std::unique_ptr<FileLink>, TransferError> connect() {
    auto link = dialer_->dial(invite_);
    if (!link) return link.error();
    std::lock_guard lock(mutex_);
    if (stopping_) return TransferError::cancelled;
    link_ = link->get();
    return link;
  }

  void disconnect(std::unique_ptr<FileLink>& link) {
    {
      std::lock_guard lock(mutex_);
      // Cleared under the lock before the link is destroyed, so the destructor cannot abort one
      // that is gone.
      link_ = nullptr;
    }
    link.reset();
  }

  void run() {
    // The claim is not repeated: the sender grants a single one, so a failure here is final.
    if (const auto offered = fetchOffer(); !offered) {
      fail(offered.error());
      return;
    }
    {
      std::unique_lock lock(mutex_);
      phase_ = "offer";
      // Wakes early on save(), whether it created the file or failed, and on destruction. With the
      // default timings an unanswered offer expires after 90 seconds.
      changed_.wait_for(lock, timings_.approval,
                        [&] { return saved_ || stopping_ || finishedLocked(); });
      if (stopping_ || finishedLocked()) return;
      if (!saved_) {
        failLocked(TransferError::expired);
        return;
      }
    }
    std::optional<Clock::time_point> retryUntil;
    for (;;) {
      const Step step = fetch(retryUntil);
      std::unique_lock lock(mutex_);
      if (stopping_) return;
      if (step.outcome == Outcome::done) {
        phase_ = "done";
        return;
      }
      if (step.outcome == Outcome::failed) {
        failLocked(step.error);
        return;
      }
      const auto now = Clock::now();
      // Set at the first loss and kept through further ones. With the defaults, a drop at second 0
      // allows dialling until second 60; if a request is accepted at second 30, fetchOn() clears
      // the limit, and a drop at second 40 allows until second 100.
      if (!retryUntil) retryUntil = now + timings_.reconnect;
      if (now >= *retryUntil) {
        failLocked(TransferError::expired);
        return;
      }
      phase_ = "retry";
      // The wait releases mutex_, so status() keeps answering, and destruction ends it early.
      changed_.wait_for(lock, timings_.redial, [&] { return stopping_.load(); });
      if (stopping_) return;
    }
  }

  // Claims the invitation: the name, size and session of what is offered.
  result::Result<void, TransferError> fetchOffer() {
    auto link = connect();
    if (!link) return link.error();
    WireReader reader(**link);
    std::optional<Json> reply;
    if (writeLine(**link, Json{{"op", "offer"}, {"secret", invite_.secret}})) {
      auto line = reader.line(kReplyLineLimit);
      if (line) {
        reply = objectOf(*line);
      } else if (line.error().kind == net::ErrorKind::unexpected_eof) {
        disconnect(*link);
        return TransferError::invalid;  // closed without a word: not this invitation's secret
      }
    }
    disconnect(*link);
    // A failed write, a timeout and a line that yields no object all end here.
    if (!reply) return TransferError::unreachable;
    if (!accepted(*reply)) return refusalOf(*reply);
    const auto size = reply->find("size");
    const std::string name = textOf(*reply, "name");
    const std::string session = textOf(*reply, "session");
    // Only an unsigned number passes, so a negative or fractional size is refused before the
    // conversion below. Size 0, an empty file, is accepted.
    if (size == reply->end() || !size->is_number_unsigned() || !isHex64(session)) {
      return TransferError::transfer;
    }
    if (size->get<std::uint64_t>() > kMaxFileBytes) return TransferError::size;
    if (!safeFileName(name)) return TransferError::invalid;
    // Stored only after the checks above. The worker is the only writer of these three, so it
    // later reads size_ and session_ without the lock.
    std::lock_guard lock(mutex_);
    size_ = size->get<std::uint64_t>();
    name_ = name;
    session_ = session;
    return {};
  }

  // One connection's worth of the file, from what is already written on.
  Step fetch(std::optional<Clock::time_point>& retryUntil) {
    auto link = connect();
    if (!link) {
      // Dialling again cannot mend a wrong certificate. Other failures count as lost, even
      // cancelled, because run() looks at stopping_ before the outcome.
      if (link.error() == TransferError::tls) return {Outcome::failed, TransferError::tls};
      return {Outcome::lost};
    }
    const Step step = fetchOn(**link, retryUntil);
    disconnect(*link);
    return step;
  }

  Step fetchOn(FileLink& link, std::optional<Clock::time_point>& retryUntil) {
    // Asks only for the rest: with 300 bytes written before a drop, the sender starts at offset
    // 300.
    const Json request{{"offset", file_->written()},
                       {"op", "get"},
                       {"secret", invite_.secret},
                       {"session", session_}};
    if (!writeLine(link, request)) return {Outcome::lost};
    WireReader reader(link);
    auto line = reader.line(kReplyLineLimit);
    if (!line) return {Outcome::lost};
    const auto reply = objectOf(*line);
    if (!reply) return {Outcome::failed};
    if (!accepted(*reply)) return {Outcome::failed, refusalOf(*reply)};
    {
      std::lock_guard lock(mutex_);
      phase_ = "stream";
      retryUntil.reset();
    }
    // The file is the appender's until it is gone; progress counts what it was handed.
    std::uint64_t received = file_->written();
    {
      BackgroundAppender appender(*file_);
      for (;;) {
        std::array<std::uint8_t, 4> header{};
        if (!reader.exact(header)) return {Outcome::lost};
        // The length is big-endian: {0, 1, 0, 0} means 65536 bytes. Zero ends the data, and the
        // trailer line follows on the same connection.
        const std::size_t n = (std::size_t{header[0]} << 24) | (std::size_t{header[1]} << 16) |
                              (std::size_t{header[2]} << 8) | header[3];
        if (n == 0) break;
        // Checked before n cuts a piece from the appender's buffer; the first test also keeps the
        // sum from overflowing. With size_ 100 and 90 received, a chunk of 11 makes 101 and fails.
        if (n > kChunkBytes || received + n > size_) return {Outcome::failed};
        if (!reader.exact(appender.next().first(n))) return {Outcome::lost};
        // A failed write to the file is final, unlike a failed read from the sender, which is
        // retried.
        if (!appender.submit(n)) return {Outcome::failed, TransferError::publish};
        received += n;
        std::lock_guard lock(mutex_);
        done_ = received;
      }
      // The appender has to be finished and gone before written() and digest() are read from the
      // same file below.
      if (!appender.finish()) return {Outcome::failed, TransferError::publish};
    }
    line = reader.line(kReplyLineLimit);
    if (!line) return {Outcome::lost};
    const auto trailer = objectOf(*line);
    if (!trailer) return {Outcome::failed};
    if (!accepted(*trailer)) return {Outcome::failed, refusalOf(*trailer)};
    // The zero length may come before size_ bytes did.
    if (file_->written() != size_) return {Outcome::failed};
    TransferError verdict = TransferError::transfer;
    bool saved = false;
    // Publishing comes after the comparison, so a file with the wrong digest does not get its
    // name.
    if (textOf(*trailer, "sha256") != digest::to_hex(file_->digest())) {
      verdict = TransferError::digest;
    } else if (const auto published = file_->publish(); !published) {
      verdict = published.error();
    } else {
      saved = true;
    }
    // The write's result is ignored: the verdict stands whether or not the sender hears it.
    writeLine(link, saved ? Json{{"ok", true}}
                          : Json{{"error", std::string(code(verdict))}, {"ok", false}});
    if (!saved) return {Outcome::failed, verdict};
    return {Outcome::done};
  }

  FileInvite invite_;
  const std::shared_ptr<FileDialer> dialer_;
  const ReceiveTimings timings_;
  std::string ip_;

  // Guards the fields from phase_ to link_. file_ is handed over instead: save() creates it, then
  // the worker alone uses it until the destructor has joined that thread.
  std::mutex mutex_;
  std::condition_variable changed_;
  std::string phase_ = "connect";
  TransferError error_ = TransferError::transfer;
  std::uint64_t done_ = 0;
  std::uint64_t size_ = 0;
  std::string name_;
  std::string session_;
  bool saved_ = false;
  std::atomic<bool> stopping_{false};
  // Borrowed from the unique_ptr in fetchOffer() or fetch(); null between connections.
  FileLink* link_ = nullptr;  // the open connection, for abort()
  std::unique_ptr<ReceivedFile> file_;
  std::thread worker_;
};

}  // namespace

std::shared_ptr<FileDialer> tlsFileDialer() { return std::make_shared<TlsDialer>(); }

result::Result<std::unique_ptr<FileReceiver>, TransferError> FileReceiver::start(
    std::string_view invite, std::shared_ptr<FileDialer> dialer, ReceiveTimings timings) {
  auto parsed = parseFileInvite(invite);
  if (!parsed || !dialer) return TransferError::invalid;
  // Success means only that the invitation could be read and a dialer was given. The sender is
  // reached later, and failures then show in status().
  return std::unique_ptr<FileReceiver>(
      std::make_unique<Receiver>(std::move(*parsed), std::move(dialer), timings));
}

}  // namespace host
