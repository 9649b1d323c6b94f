// A viewer client that goes while its frame request or lane send waits on a host that never
// answers, or while it still connects: the request ends before the client is gone, with no
// event-loop turn in between, and leaves no coroutine behind. The application object goes
// after the last test, so in the sanitizer build the leak check at exit also sees anything
// left over.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>

#include "app/net/print_errors.h"
#include "app/net/test_hosts.h"
#include "app/viewer/client.h"
#include "live_waits.h"
#include "standin/share_host.h"

namespace {

using namespace std::chrono_literals;
using connection::ErrorCode;
using testhost::Conn;
using viewer::OrvixClient;
using viewer::OrvixFrame;
using viewer::Result;
using viewer::Status;

const std::string kHex(64, 'e');

// Where the client is when it goes: `heard` is what the host reads before it holds.
struct Stage {
  const char* name;
  bool tlsHost;
  std::string heard;
  std::function<std::string(std::uint16_t port, const std::string& pin)> endpoint;
  bool relay = false;
};

TEST(ClientEnd, GoingMidConnectOrMidRequestEndsTheRequestAtOnce) {
  const std::vector<Stage> stages = {
      {"loopback request", false, "\n",
       [](std::uint16_t port, const std::string&) {
         return "orvix://127.0.0.1:" + std::to_string(port) + "#" + kHex;
       }},
      {"loopback HTTP request", false, "\r\n\r\n",
       [](std::uint16_t port, const std::string&) {
         return "http://127.0.0.1:" + std::to_string(port) + "/#" + kHex;
       }},
      // The TLS handshake's first record header: the client waits for the server's hello.
      {"TLS handshake", false, std::string("\x16\x03", 2),
       [](std::uint16_t port, const std::string&) {
         return "orvix+tls://127.0.0.1:" + std::to_string(port) + "#" + kHex + "." + kHex;
       }},
      {"TLS request", true, "\n",
       [](std::uint16_t port, const std::string& pin) {
         return "orvix+tls://127.0.0.1:" + std::to_string(port) + "#" + pin + "." + kHex;
       }},
      {"relay upgrade", false, "\r\n\r\n",
       [](std::uint16_t, const std::string&) {
         return "orvix+relay://123456789#" + kHex + "." + kHex;
       },
       true},
  };
  testhost::ensureApp();
  for (const Stage& stage : stages) {
    SCOPED_TRACE(stage.name);
    std::atomic<bool> heard{false};
    // Reads what the client sends first, then holds until the client leaves.
    const testhost::Script silent = [&](Conn& conn) {
      if (!conn.readUntil(stage.heard)) return;
      heard = true;
      while (conn.readUntil("\n")) {
      }
    };
    std::unique_ptr<testhost::PlainHost> plain;
    std::unique_ptr<testhost::TlsHost> tls;
    std::uint16_t port = 0;
    std::string pin;
    if (stage.tlsHost) {
      tls = testhost::TlsHost::start(silent);
      ASSERT_TRUE(tls);
      port = tls->port();
      pin = tls->pin();
    } else {
      plain = testhost::PlainHost::start(silent);
      ASSERT_TRUE(plain);
      port = plain->port();
    }
    connection::setEndpoint(QString::fromStdString(stage.endpoint(port, pin)));
    viewer::TransportSettings settings;
    if (stage.relay) settings.relay = {0x7F000001, port, "relay.test"};
    auto client = std::make_unique<OrvixClient>(settings);

    std::optional<Result<OrvixFrame>> outcome;
    QObject receiver;
    QCoro::connect(client->next(), &receiver,
                   [&outcome](Result<OrvixFrame> frame) { outcome = std::move(frame); });
    ASSERT_TRUE(testhost::spinUntil([&] { return heard.load(); }));
    ASSERT_FALSE(outcome.has_value());

    client.reset();
    EXPECT_TRUE(outcome.has_value()) << "the request outlived its client";
    if (!outcome) continue;
    ASSERT_FALSE(outcome->ok());
    EXPECT_TRUE(outcome->error().isState(ErrorCode::closed) ||
                outcome->error().isState(ErrorCode::session_changed))
        << outcome->error().text();
  }
}

// A lane send that dialled holds the next frame request until it ends: both end with the
// client.
TEST(ClientEnd, GoingWithALaneSendInFlightEndsItAndTheRequestWaitingForIt) {
  testhost::ensureApp();
  ::setenv("ORVIX_LIB", ORVIX_WEB_PATH, 1);
  auto host = standin::ShareHost::start({.width = 32, .height = 16});
  ASSERT_TRUE(host);
  host->set_side_data(host->lane_grant());
  connection::setEndpoint(QString::fromStdString(host->tls_endpoint()));
  auto client = std::make_unique<OrvixClient>();
  QObject receiver;

  std::optional<Result<OrvixFrame>> first;
  QCoro::connect(client->next(), &receiver,
                 [&first](Result<OrvixFrame> frame) { first = std::move(frame); });
  ASSERT_TRUE(testhost::spinUntil([&] { return first.has_value(); }));
  ASSERT_TRUE(first->ok()) << first->error().text();
  ASSERT_TRUE(client->independentInput());

  host->push_lane(standin::ShareFault::delayed(10s));
  std::optional<Status> sent;
  QCoro::connect(client->sendInput((*first)->seq, {{{"kind", "key"}, {"key", "enter"}}}), &receiver,
                 [&sent](Status status) { sent = std::move(status); });
  ASSERT_TRUE(
      testhost::spinUntil([&] { return !host->requests(standin::ShareChannel::lane).empty(); }));
  std::optional<Result<OrvixFrame>> waiting;
  QCoro::connect(client->next(), &receiver,
                 [&waiting](Result<OrvixFrame> frame) { waiting = std::move(frame); });
  testhost::spin(20ms);
  ASSERT_FALSE(waiting.has_value()) << "the request waits for the lane send";

  client.reset();
  ASSERT_TRUE(sent.has_value()) << "the lane send outlived its client";
  EXPECT_FALSE(sent->ok());
  ASSERT_TRUE(waiting.has_value()) << "the request outlived its client";
  EXPECT_TRUE(waiting->error().isState(ErrorCode::closed)) << waiting->error().text();
}

}  // namespace
