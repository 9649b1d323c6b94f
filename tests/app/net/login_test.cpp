// Device IDs, relay links, login targets and safety codes; the dialler (relay and LAN),
// the fingerprint probe and the password login against the synthetic sharing host.
#include <gtest/gtest.h>

#include <chrono>

#include "app/net/cancel_source.h"
#include "app/net/password_login.h"
#include "app/net/print_errors.h"
#include "app/net/test_hosts.h"
#include "standin/share_host.h"

#include <QSslConfiguration>
#include <QSslSocket>
#include <QTimer>

namespace {

using namespace std::chrono_literals;
using connection::ErrorCode;
using connection::ErrorKind;
using standin::RelayFault;
using standin::ShareChannel;
using standin::ShareFault;
using standin::ShareHost;

QString q(const std::string& s) { return QString::fromStdString(s); }

TEST(LoginTarget, Table) {
  struct Case {
    const char* typed;
    const char* target;  // nullptr: none
  };
  const Case cases[] = {
      {"123 456 789", "123456789"},
      {"123456789", "123456789"},
      {"023456789", nullptr},
      {"10.0.0.5", "10.0.0.5:21118"},
      {"10.0.0.5:80", "10.0.0.5:80"},
      {"10.0.0.5:080", nullptr},
      {"10.0.0.5:0", nullptr},
      {"10.0.0.5:65536", nullptr},
      {"192.168.001.5:21118", nullptr},
      {"192.168.1.5:21118", "192.168.1.5:21118"},
      {"100.127.0.1:8000", "100.127.0.1:8000"},
      {"100.128.0.1:8000", nullptr},
      {"172.16.0.1:80", "172.16.0.1:80"},
      {"172.31.255.1:80", "172.31.255.1:80"},
      {"172.32.0.1:80", nullptr},
      {"127.0.0.1:21118", "127.0.0.1:21118"},
      {"8.8.8.8:80", nullptr},
      {"10.0.0.5:80:1", nullptr},
      {" 10.0.0.5:80", nullptr},
      {"", nullptr},
  };
  for (const Case& c : cases) {
    const auto target = connection::loginTarget(QString::fromUtf8(c.typed));
    // The optional is compared with the text directly; an empty optional is unequal to any
    // QString, so a missing target fails here without a separate check.
    if (c.target) {
      EXPECT_EQ(target, QString::fromUtf8(c.target)) << c.typed;
    } else {
      EXPECT_FALSE(target.has_value()) << c.typed;
    }
  }
}

TEST(LoginTarget, IdsLinksAndCodes) {
  EXPECT_TRUE(connection::isDeviceId("123456789"));
  // A trailing newline must not slip through, as it would with a pattern whose end anchor
  // tolerates one. The relay link below is checked for the same.
  EXPECT_FALSE(connection::isDeviceId("123456789\n"));
  EXPECT_FALSE(connection::isDeviceId("12345678"));
  // Different letters for pin and token make a swap of the two fields show up.
  const std::string pin(64, 'a'), token(64, 'b');
  const auto link = connection::relayMatch(q("orvix+relay://123456789#" + pin + "." + token));
  ASSERT_TRUE(link);
  EXPECT_EQ(link->deviceId, "123456789");
  EXPECT_EQ(link->pin, q(pin));
  EXPECT_EQ(link->token, q(token));
  EXPECT_FALSE(connection::relayMatch(q("orvix+relay://123456789#" + pin + "." + token + "\n")));
  // The code is made of the first 16 digits of the fingerprint, in upper case and in groups of
  // four; the remaining 48 digits do not appear in it.
  EXPECT_EQ(connection::safetyCode("1a2b3c4d5e6f7a8b" + QString(48, 'c')), "1A2B 3C4D 5E6F 7A8B");
  EXPECT_EQ(connection::safetyCode("00ff" + QString(60, '1')).left(4), "00FF");
  EXPECT_EQ(connection::groupCode("123456789", 3), "123 456 789");
  // Groups are counted from the left, so a remainder ends up as a shorter last group: 12345 in
  // twos gives 12 34 5.
  EXPECT_EQ(connection::groupCode("12345", 2), "12 34 5");
}

// One sharing host with its relay, and dial options aimed at it with short limits.
class Dial : public ::testing::Test {
 protected:
  void SetUp() override {
    // The Qt application has to exist before sockets and timers are used on the event loop.
    testhost::ensureApp();
    standin::ShareHostOptions options;
    options.relay_host = "relay.test";
    options.password = "hunter2";
    host = ShareHost::start(options);
    ASSERT_TRUE(host);
    dial.relay.address = 0x7F000001;
    dial.relay.port = host->relay_port();
    dial.relay.host = "relay.test";
    // A first retry after 10 ms keeps the cases with five attempts quick, and the line limit of
    // 300 ms bounds the wait for a relay that says nothing.
    dial.limits.firstRetry = 10ms;
    dial.limits.line = 300ms;
    dial.limits.handshake = 2000ms;
  }
  QString id() const { return q(host->device_id()); }
  QString pin() const { return q(host->pin()); }
  // Counts the connections the current host has seen from relay dials, which is how the tests tell
  // a retry from a single attempt.
  int relayDials() const { return host->connections(ShareChannel::relay_dial); }

  // A test may replace the host; dial.relay.port must then be set again, because it was copied
  // from the old one.
  std::unique_ptr<ShareHost> host;
  connection::DialOptions dial;
};

TEST_F(Dial, RelayJoinThenTlsEndToEnd) {
  auto socket = testhost::run(connection::openViewerSocket(id(), pin(), dial));
  ASSERT_TRUE(socket.ok()) << socket.error().text();
  // The protocol negotiated inside the tunnel shows that TLS ran end to end with the sharing host
  // after the join.
  EXPECT_EQ(socket.value()->sslConfiguration().nextNegotiatedProtocol(), "orvix-hd1");
  const auto seen = host->requests(ShareChannel::relay_dial);
  // The size is asserted first because the next checks index into the list, which holds the
  // upgrade request and then the join line.
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0],
            "GET /vl1 HTTP/1.1\r\nHost: relay.test\r\nConnection: Upgrade\r\nUpgrade: "
            "velmora\r\n\r\n");
  EXPECT_EQ(seen[1], "VL1 JOIN " + host->device_id() + "\n");
  EXPECT_TRUE(host->violations().empty());
}

// The faults fall into two groups. Those that may pass, such as an offline device or a relay
// closing early, are tried five times. Malformed replies, a missing protocol and TLS failures end
// the dial at the first attempt.
TEST_F(Dial, RelayFaultsRetriesAndLimits) {
  struct Case {
    RelayFault fault;
    ErrorKind kind;
    ErrorCode code;
    int dials;  // attempts made
  };
  const std::string ok101 = "HTTP/1.1 101 Switching Protocols\r\n\r\n";
  // The reply must be exactly OK and a line feed: OK with CR LF counts as offline. So does an OK
  // sent together with the 101 response, before the join line was answered. A non-ASCII reply or a
  // line of 17 characters is an invalid reply instead.
  const Case cases[] = {
      {RelayFault::of(RelayFault::Kind::join_reply, "OK\r\n"), ErrorKind::state, ErrorCode::offline,
       5},
      {RelayFault::of(RelayFault::Kind::upgrade_reply, "HTTP/1.1 200 OK\r\n\r\n"), ErrorKind::state,
       ErrorCode::offline, 5},
      {RelayFault::of(RelayFault::Kind::upgrade_reply, ok101 + "OK\n"), ErrorKind::state,
       ErrorCode::offline, 5},
      {RelayFault::of(RelayFault::Kind::close_upgrade), ErrorKind::state, ErrorCode::unavailable,
       5},
      {RelayFault::of(RelayFault::Kind::join_reply, "\xC3\xA9\n"), ErrorKind::state,
       ErrorCode::invalid_reply, 1},
      {RelayFault::of(RelayFault::Kind::join_reply, std::string(17, 'K') + "\n"), ErrorKind::state,
       ErrorCode::invalid_reply, 1},
      {RelayFault::of(RelayFault::Kind::no_alpn), ErrorKind::state, ErrorCode::invalid_protocol, 1},
      // A TLS handshake that the peer ends is a TLS failure, never retried.
      {RelayFault::of(RelayFault::Kind::no_tls), ErrorKind::tls, ErrorCode::tls_failed, 1},
      {RelayFault::of(RelayFault::Kind::no_tls, "HTTP/1.1 400 Bad Request\r\n\r\n"), ErrorKind::tls,
       ErrorCode::tls_failed, 1},
  };
  for (const Case& c : cases) {
    // A new host for each row starts the connection count at zero and drops faults that the
    // previous row left unused. Its port differs, so the dial options follow it.
    host = ShareHost::start({.relay_host = "relay.test"});
    dial.relay.port = host->relay_port();
    // One fault is queued for each possible attempt; with fewer, a later retry would meet a
    // healthy relay and succeed.
    for (int i = 0; i < 5; ++i) host->push_relay(c.fault);
    auto result = testhost::run(connection::openViewerSocket(id(), pin(), dial));
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().kind, c.kind) << c.fault.bytes;
    EXPECT_EQ(result.error().code, c.code) << c.fault.bytes;
    EXPECT_EQ(relayDials(), c.dials) << c.fault.bytes;
  }
}

TEST_F(Dial, SilentRelayTimesOutOnceTheWindowIsOver) {
  host->push_relay(RelayFault::of(RelayFault::Kind::silent_upgrade));
  // The window is shorter than the 300 ms line limit, so it has already passed when the first
  // attempt gives up, and no second one starts.
  dial.limits.retryWindow = 100ms;
  auto result = testhost::run(connection::openViewerSocket(id(), pin(), dial));
  EXPECT_EQ(result.error().kind, ErrorKind::timeout);
  EXPECT_EQ(relayDials(), 1);
}

// The relay and the join work here and only the certificate differs from the pin. Another attempt
// would meet the same certificate, so the error is final.
TEST_F(Dial, PinMismatchOverTheRelayIsNotRetried) {
  auto result = testhost::run(connection::openViewerSocket(id(), QString(64, '0'), dial));
  EXPECT_TRUE(result.error().isState(ErrorCode::tls_mismatch)) << result.error().text();
  EXPECT_EQ(relayDials(), 1);
}

TEST_F(Dial, CancellingEndsTheDialAndItsRetries) {
  for (int i = 0; i < 5; ++i) host->push_relay(RelayFault::of(RelayFault::Kind::close_upgrade));
  // The relay closes the first attempt at once, and the next is due after 300 ms. The cancel at
  // 100 ms therefore falls into the pause between attempts.
  dial.limits.firstRetry = 300ms;
  // The token keeps a pointer to the source, so the source is declared here to outlive the dial.
  connection::CancelSource source;
  dial.token = connection::CancelToken(&source);
  QTimer::singleShot(100ms, &source, [&] { source.cancel(); });
  const auto start = std::chrono::steady_clock::now();
  auto result = testhost::run(connection::openViewerSocket(id(), pin(), dial));
  EXPECT_TRUE(result.error().isState(ErrorCode::closed)) << result.error().text();
  EXPECT_LT(std::chrono::steady_clock::now() - start, 1000ms);  // no retry ran
  // Runs the event loop well past the moment the retry was due; a retry that survived the cancel
  // would show as a second dial.
  testhost::spin(700ms);
  EXPECT_EQ(relayDials(), 1);
}

// An address is dialled directly, without the relay's retries. A refused connection surfaces as a
// socket error with the system's number, and an address outside the accepted ranges is refused as
// an invalid endpoint.
TEST_F(Dial, LanTargetIsDialledOnce) {
  auto refused = testhost::run(connection::openViewerSocket("127.0.0.1:1", pin(), dial));
  EXPECT_EQ(refused.error().kind, ErrorKind::socket);
  EXPECT_EQ(refused.error().osError, 111);
  auto invalid = testhost::run(connection::openViewerSocket("8.8.8.8:80", pin(), dial));
  EXPECT_TRUE(invalid.error().isState(ErrorCode::invalid_endpoint));
  // The probe is given no pin; it reports the fingerprint of the certificate it meets, the same
  // over the LAN and through the relay.
  auto fingerprint = testhost::run(connection::probeFingerprint(q(host->lan_target()), dial));
  ASSERT_TRUE(fingerprint.ok()) << fingerprint.error().text();
  EXPECT_EQ(fingerprint.value(), pin());
  auto relayed = testhost::run(connection::probeFingerprint(id(), dial));
  ASSERT_TRUE(relayed.ok()) << relayed.error().text();
  EXPECT_EQ(relayed.value(), pin());
}

TEST_F(Dial, PasswordLogin) {
  const QString lan = q(host->lan_target());
  auto invitation = testhost::run(connection::passwordLogin(lan, pin(), "hunter2", dial));
  ASSERT_TRUE(invitation.ok()) << invitation.error().text();
  // The login returns a complete link built from the target, the pin and the token received. Its
  // form follows the target: an address gives the TLS form, an ID the relay form.
  EXPECT_EQ(invitation.value(),
            q("orvix+tls://" + host->lan_target() + "#" + host->pin() + "." + host->token()));
  auto relayed = testhost::run(connection::passwordLogin(id(), pin(), "hunter2", dial));
  ASSERT_TRUE(relayed.ok()) << relayed.error().text();
  EXPECT_EQ(relayed.value(),
            q("orvix+relay://" + host->device_id() + "#" + host->pin() + "." + host->token()));
  // Logins over both routes are logged in the same channel, hence two entries at this point.
  const auto sent = host->requests(ShareChannel::login);
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0], "{\"op\":\"login\",\"password\":\"hunter2\"}\n");

  struct Case {
    // Without a fault the host judges the password itself; with one it answers the next login with
    // the given reply.
    std::optional<ShareFault> fault;
    QString password;
    ErrorCode code;
  };
  // A success without a token, or with one that is not well formed, is an invalid reply. An
  // unknown error name such as nope is treated as a bad password. The last row shows that the
  // length limit counts characters and not bytes, as 128 of these take 384 bytes in UTF-8.
  const Case cases[] = {
      {std::nullopt, "wrong", ErrorCode::bad_password},
      {ShareFault::raw("{\"ok\":true}\n"), "hunter2", ErrorCode::invalid_reply},
      {ShareFault::raw("{\"ok\":true,\"token\":\"ABC\"}\n"), "hunter2", ErrorCode::invalid_reply},
      {ShareFault::error("rate_limited"), "hunter2", ErrorCode::rate_limited},
      {ShareFault::error("nope"), "hunter2", ErrorCode::bad_password},
      {ShareFault::raw("{\"ok\":false,\"error\":\"\xC3\xA9\"}\n"), "hunter2",
       ErrorCode::invalid_reply},
      {std::nullopt, QString(128, QChar(0x4E2D)),
       ErrorCode::bad_password},  // 128 code points: sent
  };
  for (const Case& c : cases) {
    if (c.fault) host->push_login(*c.fault);
    auto result = testhost::run(connection::passwordLogin(lan, pin(), c.password, dial));
    EXPECT_TRUE(result.error().isState(c.code)) << result.error().text();
  }
  // Every row must have reached the host: two earlier logins and seven rows make nine.
  EXPECT_EQ(host->requests(ShareChannel::login).size(), 2u + std::size(cases));

  // Refused before any network use.
  const int before = host->connections(ShareChannel::login) + host->probes();
  // 129 characters is one more than the longest password sent above.
  EXPECT_TRUE(testhost::run(connection::passwordLogin(lan, pin(), QString(129, 'x'), dial))
                  .error()
                  .isState(ErrorCode::bad_password));
  EXPECT_TRUE(testhost::run(connection::passwordLogin(lan, pin(), "", dial))
                  .error()
                  .isState(ErrorCode::bad_password));
  EXPECT_TRUE(testhost::run(connection::passwordLogin(lan, pin().toUpper(), "hunter2", dial))
                  .error()
                  .isState(ErrorCode::tls_mismatch));
  // Neither a login connection nor a probe was added, so the three refusals came from local
  // checks.
  EXPECT_EQ(host->connections(ShareChannel::login) + host->probes(), before);
  // A certificate other than the probed one.
  EXPECT_TRUE(testhost::run(connection::passwordLogin(lan, QString(64, '0'), "hunter2", dial))
                  .error()
                  .isState(ErrorCode::tls_mismatch));
  for (const std::string& v : host->violations()) ADD_FAILURE() << v;
}

}  // namespace
