// Two file services on 127.0.0.1, a sender and a receiver, as two PCs use them; the
// receiver's connections pass through a relay of the test's own that can cut a stream.
#include <arpa/inet.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <random>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "host/file_receiver.h"
#include "host/file_service.h"
#include "host/tcp_listener.h"
#include "net/tcp.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using namespace std::chrono_literals;

constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;

// Requests and replies pass as text, as they do for the application. A reply that is not JSON
// makes parse throw and fails the test.
Json call(host::FileService& service, const Json& request) {
  return Json::parse(service.answer(request.dump()));
}

// Polls until the phase is one of `phases` or 30 s have passed; the last reply.
Json waitFor(host::FileService& service, std::initializer_list<std::string> phases) {
  // The deadline is checked after the poll, so there is at least one reply to return. Callers
  // usually list "error" as well, so that a failed transfer ends the wait at once; after a timeout
  // the reply holds some other phase and the caller's check fails.
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  for (;;) {
    Json reply = call(service, {{"op", "poll"}});
    for (const auto& phase : phases) {
      if (reply.value("phase", "") == phase) return reply;
    }
    if (std::chrono::steady_clock::now() > deadline) return reply;
    std::this_thread::sleep_for(5ms);
  }
}

// Polls until some of the file has arrived (or 30 s have passed); whether it had.
bool someArrived(host::FileService& service) {
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  while (std::chrono::steady_clock::now() < deadline) {
    const Json reply = call(service, {{"op", "poll"}});
    // Both conditions are needed: the phase turns to "stream" before the first byte has been
    // counted. It works for the sender as well as for the receiver.
    if (reply.value("phase", "") == "stream" && reply.value("done", 0) > 0) return true;
    std::this_thread::sleep_for(5ms);
  }
  return false;
}

std::string contentOf(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Counts whatever lies in the folder, so leftovers of an unfinished file are found whatever their
// name.
std::size_t entriesIn(const fs::path& dir) {
  return static_cast<std::size_t>(
      std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
}

// Forwards each connection to the sender's port and counts the bytes coming back; the
// first connection that carries more than `cutAfter` bytes back is cut there.
class CuttingRelay {
 public:
  CuttingRelay(std::uint16_t target, std::uint64_t cutAfter)
      : target_(target), cutAfter_(cutAfter) {
    // Started in the constructor's body, when target_ and cutAfter_ are already set, since a
    // connection may call relay as soon as the listener runs.
    listener_ = host::TcpListener::start([this](host::TcpConnection& c) { relay(c); });
  }
  std::uint16_t port() const { return listener_->port(); }
  int connections() const { return listener_->accepted(); }
  std::uint64_t returned() const { return returned_; }
  bool cut() const { return cut_; }

 private:
  void relay(host::TcpConnection& client) {
    auto upstream = net::tcp_connect({127, 0, 0, 1}, target_);
    if (!upstream) return;
    // The descriptors are borrowed. Both owners stay alive until relay returns, and that is after
    // the forwarding thread has been joined.
    const int up = upstream->fd();
    const int down = client.fd();
    // One thread for each direction, as either side may send while the other is silent. When the
    // client has finished sending, only the writing half towards the sender is closed, so that its
    // answer can still come back.
    std::thread forward([&] {
      pump(down, up, false);
      ::shutdown(up, SHUT_WR);
    });
    // Returns when the sender closes, an error occurs or the cut is made. Shutting both sockets
    // down then wakes the other thread out of its recv; without that the join below could wait for
    // ever.
    pump(up, down, true);
    ::shutdown(up, SHUT_RDWR);
    ::shutdown(down, SHUT_RDWR);
    forward.join();
  }

  // Copies until the stream ends. carried counts this one direction of this one connection, so the
  // short connection that fetches the offer does not use up the allowance of the next.
  void pump(int from, int to, bool back) {
    std::uint64_t carried = 0;
    char buffer[65536];
    for (;;) {
      const ssize_t got = ::recv(from, buffer, sizeof buffer, 0);
      if (got <= 0) return;
      auto n = static_cast<std::uint64_t>(got);
      // With cutAfter_ at 2621440, 2600000 bytes carried and 65536 just read, the sum 2665536 is
      // over the limit, so n becomes 21440: the client gets exactly 2621440 bytes and then the
      // end. Once cut_ is set, later connections pass unharmed.
      const bool cutHere = back && !cut_ && carried + n > cutAfter_;
      if (cutHere) n = cutAfter_ - carried;
      // A send that takes fewer bytes than asked counts as a broken connection.
      if (::send(to, buffer, n, MSG_NOSIGNAL) != static_cast<ssize_t>(n)) return;
      carried += n;
      if (back) returned_ += n;
      if (cutHere) {
        cut_ = true;
        return;
      }
    }
  }

  std::uint16_t target_;
  std::uint64_t cutAfter_;
  // Atomic because the relay's threads write these while the test thread reads them; returned_
  // adds up over all connections.
  std::atomic<std::uint64_t> returned_{0};
  std::atomic<bool> cut_{false};
  // Declared last, so it is destroyed first, while the members that relay uses still exist.
  std::unique_ptr<host::TcpListener> listener_;
};

// The TLS dialer, sent to the relay's port once there is one.
class RelayDialer final : public host::FileDialer {
 public:
  result::Result<std::unique_ptr<host::FileLink>, host::TransferError> dial(
      const host::FileInvite& invite) override {
    // Only the port is changed. Address, pin and secret stay those of the invitation, and the
    // relay passes the TLS bytes on unread, so the checks still run between receiver and sender.
    host::FileInvite copy = invite;
    if (port != 0) copy.port = port;
    return tls_->dial(copy);
  }
  // 0 means dialing the port in the invitation. It is atomic because the test may set it while a
  // service is dialing.
  std::atomic<std::uint16_t> port{0};

 private:
  std::shared_ptr<host::FileDialer> tls_ = host::tlsFileDialer();
};

// The address list is fixed so that the tests do not depend on the PC's network. The 10 s limits
// are below the 30 s of waitFor, so a service that gives up does so while the test is still
// polling.
host::FileServiceOptions optionsWith(std::shared_ptr<host::FileDialer> dialer) {
  host::FileServiceOptions options;
  options.addresses = [] { return std::vector<std::string>{"127.0.0.1"}; };
  options.dialer = std::move(dialer);
  options.receive.redial = 20ms;
  options.receive.reconnect = 10s;
  options.send.reconnect = 10s;
  return options;
}

class FileTransfer : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directory(out());
    fs::create_directory(in());
    // 4 MiB + 123 is 4194427 bytes, an odd number, so the file is no whole multiple of a
    // power-of-two block and its tail is tested too.
    writeSource(4 * kMiB + 123);
  }

  fs::path out() const { return fs::path(folder_.path()) / "out"; }
  fs::path in() const { return fs::path(folder_.path()) / "in"; }
  fs::path source() const { return out() / "photo.bin"; }

  void writeSource(std::uint64_t size) {
    // Seeding with the size gives the same bytes on each run. Random content makes a lost,
    // repeated or misplaced piece visible, where a file of equal bytes would hide it.
    std::mt19937_64 random(size);
    content_.resize(size);
    for (auto& c : content_) c = static_cast<char>(random());
    std::ofstream(source(), std::ios::binary | std::ios::trunc) << content_;
  }

  Json send(bool priority = false) {
    return call(
        sender_,
        {{"op", "send"}, {"path", source().string()}, {"ip", "127.0.0.1"}, {"priority", priority}});
  }
  // Takes the service as an argument because some tests receive with one of their own.
  static Json receive(host::FileService& service, const std::string& invite) {
    return call(service, {{"op", "receive"}, {"invite", invite}});
  }
  Json save() { return call(receiver_, {{"op", "save"}, {"dir", in().string()}}); }

  // Sends, receives the offer and saves it: the invitation.
  std::string startTransfer(bool priority = false) {
    const Json waiting = send(priority);
    // EXPECT and not ASSERT here and below: the fatal form returns without a value and does not
    // compile in a function that returns one.
    EXPECT_EQ(waiting.value("phase", ""), "waiting") << waiting;
    const std::string invite = waiting.value("invite", "");
    receive(receiver_, invite);
    EXPECT_EQ(waitFor(receiver_, {"offer", "error"}).value("phase", ""), "offer");
    EXPECT_EQ(save().value("phase", ""), "stream");
    return invite;
  }

  // Members are destroyed in reverse order, so both services are gone before the folder with the
  // files they use is removed.
  test_support::TempFolder folder_;
  std::string content_;
  std::shared_ptr<RelayDialer> dialer_ = std::make_shared<RelayDialer>();
  host::FileService sender_{optionsWith(dialer_)};
  host::FileService receiver_{optionsWith(dialer_)};
};

TEST_F(FileTransfer, SendsAFileThatTheReceiverChecksAndSavesOnce) {
  const Json waiting = send();
  ASSERT_EQ(waiting.value("phase", ""), "waiting") << waiting;
  EXPECT_EQ(waiting["name"], "photo.bin");
  EXPECT_EQ(waiting["size"], content_.size());
  const std::string invite = waiting["invite"];
  EXPECT_TRUE(invite.starts_with("orvix+file://127.0.0.1:")) << invite;

  receive(receiver_, invite);
  const Json offer = waitFor(receiver_, {"offer", "error"});
  // The whole object is compared, so a field too many fails as well as a missing one.
  EXPECT_EQ(offer, (Json{{"ip", "127.0.0.1"},
                         {"name", "photo.bin"},
                         {"ok", true},
                         {"phase", "offer"},
                         {"size", content_.size()}}));
  // The sender already knows that somebody has fetched the offer, while no file bytes flow until
  // the receiver saves.
  EXPECT_EQ(call(sender_, {{"op", "poll"}})["phase"], "approval");

  const Json stream = save();
  EXPECT_EQ(stream.value("phase", ""), "stream") << stream;
  EXPECT_EQ(waitFor(receiver_, {"done", "error"}), (Json{{"ok", true}, {"phase", "done"}}));
  EXPECT_EQ(waitFor(sender_, {"done", "error"}), (Json{{"ok", true}, {"phase", "done"}}));
  EXPECT_EQ(contentOf(in() / "photo.bin"), content_);
  // One entry only: the working file has gone along with the publishing.
  EXPECT_EQ(entriesIn(in()), 1u);

  // The invitation was good for one download.
  host::FileService late(optionsWith(dialer_));
  receive(late, invite);
  EXPECT_EQ(waitFor(late, {"offer", "error"}).value("error", ""), "used");
}

TEST_F(FileTransfer, ResumesWhereAConnectionWasCut) {
  const Json waiting = send();
  const std::string invite = waiting.value("invite", "");
  // 5 * kMiB / 2 is 2.5 MiB, a little over half the file, so the cut falls in the middle of the
  // stream. The connection that fetches the offer carries far less and is left alone.
  CuttingRelay relay(host::parseFileInvite(invite)->port, 5 * kMiB / 2);
  // Set before the receiver starts, so the offer passes through the relay too and is counted among
  // the connections.
  dialer_->port = relay.port();
  receive(receiver_, invite);
  ASSERT_EQ(waitFor(receiver_, {"offer", "error"}).value("phase", ""), "offer");
  ASSERT_EQ(save().value("phase", ""), "stream");

  EXPECT_EQ(waitFor(receiver_, {"done", "error"}).value("phase", ""), "done");
  EXPECT_EQ(waitFor(sender_, {"done", "error"}).value("phase", ""), "done");
  EXPECT_TRUE(relay.cut());
  EXPECT_GE(relay.connections(), 3);  // the offer, the cut stream, the rest
  // The rest came from where the cut left off (less the chunk it cut), not from the start.
  EXPECT_LT(relay.returned(), content_.size() + 3 * kMiB / 2);
  EXPECT_EQ(contentOf(in() / "photo.bin"), content_);
  EXPECT_EQ(entriesIn(in()), 1u);
}

TEST_F(FileTransfer, RefusesAFolderWithANul) {
  const Json waiting = send();
  receive(receiver_, waiting.value("invite", ""));
  ASSERT_EQ(waitFor(receiver_, {"offer", "error"}).value("phase", ""), "offer");
  // Cut at the NUL, the folder would be in() and the file saved where the caller did not say.
  const std::string dir = in().string() + std::string(1, '\0') + "/elsewhere";
  EXPECT_EQ(call(receiver_, {{"op", "save"}, {"dir", dir}}),
            (Json{{"error", "invalid"}, {"ok", false}, {"phase", "error"}}));
  EXPECT_EQ(entriesIn(in()), 0u);
}

TEST_F(FileTransfer, RefusesANameTakenInTheChosenFolder) {
  std::ofstream(in() / "photo.bin") << "mine";
  const Json waiting = send();
  receive(receiver_, waiting.value("invite", ""));
  ASSERT_EQ(waitFor(receiver_, {"offer", "error"}).value("phase", ""), "offer");
  // The refusal is the direct answer to save, and the poll after it still reports it.
  EXPECT_EQ(save(), (Json{{"error", "exists"}, {"ok", false}, {"phase", "error"}}));
  EXPECT_EQ(call(receiver_, {{"op", "poll"}}).value("error", ""), "exists");
  EXPECT_EQ(contentOf(in() / "photo.bin"), "mine");
  EXPECT_EQ(entriesIn(in()), 1u);
  // Closing the receiver's dialog ends the sender's wait too.
  call(receiver_, {{"op", "cancel"}});
  // The sender learns of the refusal only through the cancel; until then it waits for an approval.
  EXPECT_EQ(waitFor(sender_, {"done", "error"}).value("error", ""), "cancelled");
}

TEST_F(FileTransfer, AWrongPinOrSecretGetsNothingAndLeavesTheInvitationUsable) {
  const std::string invite = send().value("invite", "");
  // pin is the index just after '#', and secret the one just after the dot that follows the pin.
  const std::size_t pin = invite.find('#') + 1;
  const std::size_t secret = invite.find('.', pin) + 1;
  // A wrong pin already fails in the TLS handshake, a wrong secret only in the request after it,
  // hence the different codes. The secret is changed at its first and at its last digit, secret +
  // 63, to show that its whole length counts.
  const struct {
    std::size_t at;
    const char* error;
  } cases[] = {{pin, "tls"}, {secret, "invalid"}, {secret + 63, "invalid"}};
  for (const auto& c : cases) {
    std::string forged = invite;
    // The replacement always differs from the old digit and is itself a hex digit, so the text
    // still parses and the refusal comes from the comparison, not from the form.
    forged[c.at] = forged[c.at] == '0' ? '1' : '0';
    host::FileService other(optionsWith(dialer_));
    receive(other, forged);
    const Json refused = waitFor(other, {"offer", "error"});
    EXPECT_EQ(refused, (Json{{"error", c.error}, {"ok", false}, {"phase", "error"}})) << c.at;
    // Failed attempts must not use the invitation up, or anybody who reaches the port could spoil
    // it.
    EXPECT_EQ(call(sender_, {{"op", "poll"}})["phase"], "waiting");
  }
  receive(receiver_, invite);
  EXPECT_EQ(waitFor(receiver_, {"offer", "error"}).value("phase", ""), "offer");
}

TEST_F(FileTransfer, SendsAtMostEightGibibytes) {
  for (const auto& [size, phase] :
       {std::pair<std::uint64_t, const char*>{8 * 1024 * kMiB, "waiting"},
        {8 * 1024 * kMiB + 1, "error"}}) {
    // Growing the file adds a hole, so 8589934592 bytes take next to no disk space. Only the
    // invitation is made; nothing is read or sent.
    fs::resize_file(source(), size);  // sparse
    const Json reply = send();
    EXPECT_EQ(reply.value("phase", ""), phase) << size;
    if (reply.value("phase", "") == "error") {
      EXPECT_EQ(reply["error"], "size");
    }
    // Without this the service would still be busy with the first size when the second is tried.
    call(sender_, {{"op", "cancel"}});
  }
}

TEST_F(FileTransfer, TheSendersCancelEndsBothSidesAndLeavesNothing) {
  writeSource(32 * kMiB);
  startTransfer(/*priority=*/true);  // 8 MiB/s: about four seconds
  // Cancelling before any byte had arrived would not show that a partly written file is removed.
  ASSERT_TRUE(someArrived(receiver_));
  EXPECT_EQ(call(sender_, {{"op", "cancel"}}), (Json{{"ok", true}}));
  EXPECT_EQ(waitFor(receiver_, {"done", "error"}).value("error", ""), "cancelled");
  EXPECT_EQ(entriesIn(in()), 0u);
}

TEST_F(FileTransfer, TheReceiversCancelLeavesNothingAndEndsTheSender) {
  writeSource(32 * kMiB);
  startTransfer(/*priority=*/true);
  // Here it is the sender's own progress that is awaited.
  ASSERT_TRUE(someArrived(sender_));
  EXPECT_EQ(call(receiver_, {{"op", "cancel"}}), (Json{{"ok", true}}));
  // Checked without waiting, so the partial file has to be gone by the time the cancel is
  // answered.
  EXPECT_EQ(entriesIn(in()), 0u);
  EXPECT_EQ(call(receiver_, {{"op", "poll"}}).value("error", ""), "idle");
  EXPECT_EQ(waitFor(sender_, {"done", "error"}).value("error", ""), "cancelled");
}

TEST_F(FileTransfer, ACancelledOrExpiredInvitationStopsWorking) {
  const std::string cancelled = send().value("invite", "");
  call(sender_, {{"op", "cancel"}});
  receive(receiver_, cancelled);
  // After a cancel nobody listens on the port, so the receiver learns no reason. An expired
  // invitation below is still answered, with "expired".
  EXPECT_EQ(waitFor(receiver_, {"offer", "error"}).value("error", ""), "unreachable");

  auto options = optionsWith(dialer_);
  // The invitation lives 50 ms, and the 100 ms sleep below is past that. The service itself stays
  // alive to the end of the test, so it can still answer the late receiver.
  options.send.invite = 50ms;
  host::FileService quick(options);
  const std::string expired =
      call(quick,
           {{"op", "send"}, {"path", source().string()}, {"ip", "127.0.0.1"}, {"priority", false}})
          .value("invite", "");
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(waitFor(quick, {"error"}).value("error", ""), "expired");
  host::FileService late(optionsWith(dialer_));
  receive(late, expired);
  EXPECT_EQ(waitFor(late, {"offer", "error"}).value("error", ""), "expired");
}

TEST_F(FileTransfer, AFileChangedAfterTheInvitationIsNotPublished) {
  const Json waiting = send();
  std::string changed = content_;
  // One flipped bit leaves the size as it was, so the size cannot give the change away.
  changed[100] = static_cast<char>(changed[100] ^ 1);
  // Lets some time pass so that the rewritten file gets a later modification time.
  std::this_thread::sleep_for(10ms);
  std::ofstream(source(), std::ios::binary | std::ios::trunc) << changed;
  receive(receiver_, waiting.value("invite", ""));
  // The offer still goes through; the change shows only once the file is being sent, and then both
  // sides report it and nothing is saved.
  ASSERT_EQ(waitFor(receiver_, {"offer", "error"}).value("phase", ""), "offer");
  save();
  EXPECT_EQ(waitFor(receiver_, {"done", "error"}).value("error", ""), "changed");
  EXPECT_EQ(waitFor(sender_, {"done", "error"}).value("error", ""), "changed");
  EXPECT_EQ(entriesIn(in()), 0u);
}

TEST_F(FileTransfer, RequestsOutOfTurnOrOfTheWrongShapeAreRefused) {
  const std::string pipe = (out() / "pipe").string();
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);  // opening it for reading would wait for a writer
  const struct {
    Json request;
    const char* error;
  } cases[] = {
      {Json{{"op", "poll"}}, "idle"},
      {Json{{"op", "save"}, {"dir", "/tmp"}}, "invalid"},
      {Json{{"op", "fetch"}}, "invalid"},
      {Json{{"op", "send"}, {"path", pipe}, {"ip", "127.0.0.1"}, {"priority", false}}, "invalid"},
      {Json{{"op", "send"}, {"path", "/nonexistent"}, {"ip", "127.0.0.1"}, {"priority", false}},
       "invalid"},
      {Json{{"op", "send"}, {"path", "/tmp"}, {"ip", "127.0.0.1"}, {"priority", false}}, "invalid"},
      {Json{{"op", "send"}, {"path", "x"}, {"ip", "0.0.0.0"}, {"priority", false}}, "invalid"},
      {Json{{"op", "send"}, {"path", "x"}, {"ip", "127.0.0.1"}}, "invalid"},
      {Json{{"op", "receive"}, {"invite", "orvix+file://nonsense"}}, "invalid"},
      {Json{{"op", "receive"}, {"invite", 7}}, "invalid"},
  };
  // All cases go to one service, so each refusal must also leave it ready for the next request.
  // The last checks show the sender accepting one send and answering "busy" to a second.
  for (const auto& c : cases) {
    EXPECT_EQ(call(receiver_, c.request),
              (Json{{"error", c.error}, {"ok", false}, {"phase", "error"}}))
        << c.request;
  }
  EXPECT_EQ(call(receiver_, {{"op", "addresses"}}), (Json{{"ips", {"127.0.0.1"}}, {"ok", true}}));
  EXPECT_EQ(send().value("phase", ""), "waiting");
  EXPECT_EQ(send().value("error", ""), "busy");
}

// A sender that answers the offer with a canned line.
class CannedLink final : public host::FileLink {
 public:
  explicit CannedLink(std::string reply) : reply_(std::move(reply)) {}
  net::Result<std::size_t> read(std::span<std::uint8_t> buf) override {
    // Hands out what is left of the reply, as much as fits the buffer. Once all is read n is 0,
    // which stands for the end of the stream; an empty reply is thus a peer that closes at once.
    const std::size_t n = std::min(buf.size(), reply_.size() - pos_);
    std::memcpy(buf.data(), reply_.data() + pos_, n);
    pos_ += n;
    return n;
  }
  // The receiver's request is accepted and dropped, so the answer does not depend on it.
  net::Status write_all(std::span<const std::uint8_t>) override { return {}; }
  net::Status flush() override { return {}; }
  void abort() override {}

 private:
  std::string reply_;
  std::size_t pos_ = 0;
};

class CannedDialer final : public host::FileDialer {
 public:
  explicit CannedDialer(std::string reply) : reply_(std::move(reply)) {}
  result::Result<std::unique_ptr<host::FileLink>, host::TransferError> dial(
      const host::FileInvite&) override {
    // Each dial gets a new link that starts at the beginning of the reply, so a second attempt
    // would see the same answer.
    return std::unique_ptr<host::FileLink>(std::make_unique<CannedLink>(reply_));
  }

 private:
  std::string reply_;
};

TEST(FileReceiver, RefusesOffersItMustNotSave) {
  // Used both as the secret of the invitation and as the session in the offers, so a refusal comes
  // from the name or the size and not from a session that does not match.
  const std::string session(64, 'b');
  const std::string invite = "orvix+file://127.0.0.1:1#" + std::string(64, 'a') + "." + session;
  // The name passes through JSON, which escapes the NUL of one case. The newline ends the reply,
  // as the protocol is made of lines.
  const auto offer = [&](const Json& name, std::uint64_t size) {
    return Json{{"name", name}, {"ok", true}, {"session", session}, {"size", size}}.dump() + "\n";
  };
  // 8589934592 bytes: exactly this size is still offered, one byte more is refused.
  const std::uint64_t limit = std::uint64_t{8} << 30;
  const struct {
    std::string reply;
    std::string phase;
    std::string error;
  } cases[] = {
      {offer("a.bin", limit), "offer", ""},
      {offer("a.bin", limit + 1), "error", "size"},
      {offer("../a.bin", 1), "error", "invalid"},
      {offer("dir/a.bin", 1), "error", "invalid"},
      {offer(std::string("a\0b", 3), 1), "error", "invalid"},
      {offer("..", 1), "error", "invalid"},
      {R"({"error":"expired","ok":false})"
       "\n",
       "error", "expired"},
      {"", "error", "invalid"},  // closed without a word
  };
  for (const auto& c : cases) {
    auto receiver = host::FileReceiver::start(invite, std::make_shared<CannedDialer>(c.reply));
    ASSERT_TRUE(receiver);
    host::FileStatus status = (*receiver)->status();
    // The receiver connects in the background, so its status is polled for about 2 seconds at
    // most. If it never leaves "connect", the phase check below fails.
    for (int i = 0; i < 2000 && status.phase == "connect"; ++i) {
      std::this_thread::sleep_for(1ms);
      status = (*receiver)->status();
    }
    EXPECT_EQ(status.phase, c.phase) << c.reply;
    // The error is looked at only in the error phase; the accepted offer has none to compare.
    if (c.phase == "error") {
      EXPECT_EQ(host::code(status.error), c.error) << c.reply;
    }
  }
}

}  // namespace
