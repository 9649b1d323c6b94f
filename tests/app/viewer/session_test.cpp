// Live sessions of the viewer client against the synthetic sharing host, decoding real
// frames through liborvix_web.so in every endpoint form; the input lane; the binding's
// gating on endpoints that are not secure; and the generation races.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include <QSslSocket>
#include <QTimer>

#include "app/net/print_errors.h"
#include "app/net/test_hosts.h"
#include "app/net/tls_pin.h"
#include "app/viewer/client.h"
#include "app/viewer/image_bytes.h"
#include "standin/share_host.h"

namespace {

using namespace std::chrono_literals;
using connection::ErrorCode;
using connection::ErrorKind;
using standin::RelayFault;
using standin::ShareChannel;
using standin::ShareFault;
using standin::ShareHost;
using viewer::InputEntry;
using viewer::OrvixClient;

QString q(const std::string& s) { return QString::fromStdString(s); }
const InputEntry kEnter = {{"kind", "key"}, {"key", "enter"}};

class Session : public ::testing::Test {
 protected:
  void SetUp() override {
    testhost::ensureApp();
    ::setenv("ORVIX_LIB", ORVIX_WEB_PATH, 1);
    host = ShareHost::start({.width = 96, .height = 64, .relay_host = "relay.test"});
    ASSERT_TRUE(host);
  }
  void TearDown() override {
    for (const std::string& v : host->violations()) ADD_FAILURE() << v;
  }
  std::unique_ptr<OrvixClient> client(const std::string& endpoint) {
    connection::setEndpoint(q(endpoint));
    viewer::TransportSettings settings;
    settings.timeout = 3000ms;
    settings.laneTimeout = 1000ms;
    settings.relay = {0x7F000001, host->relay_port(), "relay.test"};
    settings.dialLimits.firstRetry = 10ms;
    settings.dialLimits.line = 500ms;
    return std::make_unique<OrvixClient>(settings);
  }
  static bool shows(const viewer::OrvixFrame& frame, const standin::Picture& picture) {
    const std::vector<std::uint8_t> rgba = picture.rgba();
    const QImage& image = frame.image;
    return image.width() == static_cast<int>(picture.width) &&
           image.height() == static_cast<int>(picture.height) && testhost::rgbaBytes(image) == rgba;
  }

  std::unique_ptr<ShareHost> host;
};

TEST_F(Session, LiveFramesInEveryForm) {
  const std::vector<std::pair<std::string, ShareChannel>> forms = {
      {host->loopback_endpoint(), ShareChannel::loopback},
      {host->tls_endpoint(), ShareChannel::tls},
      {host->relay_endpoint(), ShareChannel::relay},
      {host->http_endpoint("/view?x=1"), ShareChannel::http},
  };
  std::uint32_t seed = 1;
  for (const auto& [endpoint, channel] : forms) {
    auto viewer = client(endpoint);
    for (int i = 0; i < 4; ++i) {
      if (i == 2) host->scribble({4, 4, 20, 10}, ++seed);
      auto frame = testhost::run(viewer->next());
      ASSERT_TRUE(frame.ok()) << endpoint.substr(0, 12) << " " << frame.error().text();
      EXPECT_TRUE(shows(frame.value(), host->picture())) << endpoint.substr(0, 12) << " " << i;
      EXPECT_EQ(frame->kind, i == 0 ? "full" : i == 2 ? "patch" : "same");
      EXPECT_EQ(viewer->seq(), frame->seq);
      EXPECT_GT(frame->latencyMs, 0.0);
    }
    EXPECT_EQ(host->requests(channel).size(), 4u);
    EXPECT_EQ(host->connections(channel), 1) << "one connection per generation";
  }
}

TEST_F(Session, ViewOnlyOnLoopbackForms) {
  const std::string samples = standin::FrameEncoder::audio_text(std::vector<std::int16_t>{1, 2});
  host->set_side_data(
      {{"control", true},
       {"desktop", true},
       {"instant", true},
       {"clipboard", true},
       {"copyOut", true},
       {"copied", "x"},
       {"audio", samples},
       {"ime", true},
       {"inputLane", host->lane_token()},
       {"cursor", {1, 1, 0, 0, "AAAAAA=="}},
       {"displayModes", {{"current", {96, 64}}, {"original", {96, 64}}, {"modes", {{96, 64}}}}}});
  for (const std::string& endpoint : {host->loopback_endpoint(), host->http_endpoint()}) {
    auto viewer = client(endpoint);
    auto frame = testhost::run(viewer->next());
    ASSERT_TRUE(frame.ok()) << frame.error().text();
    EXPECT_FALSE(frame->control);
    EXPECT_FALSE(frame->clipboard || frame->copyOut || frame->copied || frame->ime);
    EXPECT_FALSE(frame->audio || frame->cursor || frame->displayModes);
    EXPECT_TRUE(frame->desktop && frame->instant);
    EXPECT_FALSE(viewer->independentInput());
  }
  auto secure = client(host->tls_endpoint());
  auto frame = testhost::run(secure->next());
  ASSERT_TRUE(frame.ok());
  EXPECT_TRUE(frame->control && frame->clipboard && frame->copyOut && frame->ime && frame->audio);
  EXPECT_TRUE(frame->cursor && frame->displayModes);
  EXPECT_EQ(frame->copied, QString("x"));
  EXPECT_TRUE(secure->independentInput());
}

// The sound sink gets the samples of frames with sound and one stop when sound ends.
std::vector<std::pair<bool, std::int32_t>> sinkCalls;
void sink(const void* samples, std::int32_t length) {
  sinkCalls.emplace_back(samples != nullptr, length);
}

TEST_F(Session, SoundSinkAndSoundKey) {
  const std::string two = standin::FrameEncoder::audio_text(std::vector<std::int16_t>{1, 2});
  const std::string none = standin::FrameEncoder::audio_text(std::vector<std::int16_t>{});
  host->set_side_data({{"desktop", true}, {"soundModes", true}, {"audio", two}});
  auto viewer = client(host->tls_endpoint());
  ASSERT_FALSE(viewer->startAudio());  // no binding before the first frame
  ASSERT_TRUE(testhost::run(viewer->next()).ok());
  ASSERT_TRUE(viewer->transport().binding()->startAudio(&sink));
  sinkCalls.clear();
  ASSERT_TRUE(testhost::run(viewer->next()).ok());
  host->set_side_data({{"desktop", true}, {"soundModes", true}, {"audio", none}});
  ASSERT_TRUE(testhost::run(viewer->next()).ok());
  host->set_side_data({{"desktop", true}});
  ASSERT_TRUE(testhost::run(viewer->next()).ok());
  const std::vector<std::pair<bool, std::int32_t>> expected = {{true, 4}, {false, 0}};
  EXPECT_EQ(sinkCalls, expected);
  const auto sent = host->requests(ShareChannel::tls);
  ASSERT_EQ(sent.size(), 4u);
  EXPECT_EQ(sent[0].find("\"sound\""), std::string::npos);
  EXPECT_NE(sent[1].find("\"sound\":\"delta\""), std::string::npos);
  EXPECT_NE(sent[3].find("\"sound\":\"delta\""), std::string::npos);
  viewer->close();
  EXPECT_FALSE(viewer->startAudio());
}

TEST_F(Session, LaneReplies) {
  host->set_side_data(host->lane_grant());
  auto viewer = client(host->tls_endpoint());
  struct Case {
    std::optional<ShareFault> fault;
    std::optional<ErrorCode> code;  // none: success
  };
  const Case cases[] = {
      {std::nullopt, std::nullopt},
      {ShareFault::raw("{\"inputOk\":false,\"ok\":true}\n"), ErrorCode::input_blocked},
      {ShareFault::error("expired_frame"), ErrorCode::expired_frame},
      {ShareFault::error("busy"), ErrorCode::input_busy},
      {ShareFault::error("unauthorized"), ErrorCode::read_only},
      {ShareFault::error("read_only"), ErrorCode::read_only},
      {ShareFault::error("other"), ErrorCode::input_rejected},
      {ShareFault::raw("{\"ok\":true}\n"), ErrorCode::input_rejected},
      {ShareFault::raw("[1]\n"), ErrorCode::input_rejected},
      {ShareFault::of(ShareFault::Kind::oversized_line), ErrorCode::input_too_large},
      {ShareFault::of(ShareFault::Kind::trailing_bytes), ErrorCode::unexpected_reply},
  };
  for (const Case& c : cases) {
    auto frame = testhost::run(viewer->next());
    ASSERT_TRUE(frame.ok()) << frame.error().text();
    ASSERT_TRUE(viewer->independentInput());
    if (c.fault) host->push_lane(*c.fault);
    auto sent = testhost::run(viewer->sendInput(frame->seq, {kEnter}));
    if (!c.code) {
      EXPECT_TRUE(sent.ok()) << sent.error().text();
      EXPECT_TRUE(viewer->independentInput());
    } else {
      EXPECT_EQ(sent.error().code, *c.code);
      EXPECT_FALSE(viewer->transport().inputLane())
          << sent.error().text() << ": the lane is dropped";
    }
  }
  const auto lane = host->requests(ShareChannel::lane);
  ASSERT_EQ(lane.size(), std::size(cases));
  EXPECT_EQ(lane[0], "{\"op\":\"input\",\"token\":\"" + host->lane_token() +
                         "\",\"base\":1,\"input\":[{\"kind\":\"key\",\"key\":\"enter\"}]}\n");
}

TEST_F(Session, LaneRefusalsSendNothing) {
  host->set_side_data(host->lane_grant());
  auto viewer = client(host->tls_endpoint());
  auto frame = testhost::run(viewer->next());
  ASSERT_TRUE(frame.ok());
  const std::vector<std::vector<InputEntry>> refused = {
      {},
      std::vector<InputEntry>(9, kEnter),
      {{{"kind", "clipRead"}}},
      {{{"kind", "resolution"}, {"restore", true}}}};
  for (const auto& entries : refused) {
    EXPECT_TRUE(testhost::run(viewer->sendInput(frame->seq, entries))
                    .error()
                    .isState(ErrorCode::read_only));
  }
  EXPECT_TRUE(testhost::run(viewer->sendInput(frame->seq + 1, {kEnter}))
                  .error()
                  .isState(ErrorCode::expired_frame));
  // One send in flight: a second is refused.
  host->push_lane(ShareFault::delayed(200ms));
  auto first = viewer->sendInput(frame->seq, {kEnter});
  EXPECT_TRUE(
      testhost::run(viewer->sendInput(frame->seq, {kEnter})).error().isState(ErrorCode::read_only));
  EXPECT_TRUE(testhost::run(std::move(first)).ok());
  EXPECT_EQ(host->requests(ShareChannel::lane).size(), 1u);
  // The relay never gets a lane token.
  auto relayed = client(host->relay_endpoint());
  ASSERT_TRUE(testhost::run(relayed->next()).ok());
  EXPECT_FALSE(relayed->independentInput());
}

TEST_F(Session, LaneLivesAcrossFramesWithTheSameToken) {
  host->set_side_data(host->lane_grant());
  auto viewer = client(host->tls_endpoint());
  for (int i = 0; i < 2; ++i) {
    auto frame = testhost::run(viewer->next());
    ASSERT_TRUE(frame.ok());
    ASSERT_TRUE(testhost::run(viewer->sendInput(frame->seq, {kEnter})).ok());
  }
  EXPECT_EQ(host->connections(ShareChannel::lane), 1);
  host->set_side_data({{"control", true}, {"desktop", true}, {"instant", false}});
  ASSERT_TRUE(testhost::run(viewer->next()).ok());
  EXPECT_FALSE(viewer->transport().laneConnected());
  EXPECT_FALSE(viewer->independentInput());
}

TEST_F(Session, LaneReplyAfterATokenChangeIsRejected) {
  host->set_side_data(host->lane_grant());
  auto viewer = client(host->tls_endpoint());
  auto frame = testhost::run(viewer->next());
  ASSERT_TRUE(frame.ok());
  ASSERT_TRUE(testhost::run(viewer->sendInput(frame->seq, {kEnter})).ok());  // lane open
  host->push_lane(ShareFault::delayed(300ms));
  auto pending = viewer->sendInput(frame->seq, {kEnter});
  host->rotate_lane_token();
  // The next frame carries the new token while the send waits for its reply.
  auto next = testhost::run(viewer->next());
  ASSERT_TRUE(next.ok());
  EXPECT_EQ(viewer->transport().inputLane(), host->lane_token());
  auto result = testhost::run(std::move(pending));
  EXPECT_TRUE(result.error().isState(ErrorCode::input_rejected)) << result.error().text();
  EXPECT_TRUE(viewer->independentInput()) << "the new lane stays";
}

TEST_F(Session, FrameConnectionFailureDropsTheLane) {
  host->set_side_data(host->lane_grant());
  auto viewer = client(host->tls_endpoint());
  auto frame = testhost::run(viewer->next());
  ASSERT_TRUE(frame.ok());
  ASSERT_TRUE(testhost::run(viewer->sendInput(frame->seq, {kEnter})).ok());  // lane open
  host->push_lane(ShareFault::delayed(300ms));
  auto pending = viewer->sendInput(frame->seq, {kEnter});
  host->push_frame(ShareFault::of(ShareFault::Kind::close));
  auto failed = testhost::run(viewer->next());
  EXPECT_EQ(failed.error().kind, ErrorKind::socket) << failed.error().text();
  EXPECT_FALSE(viewer->transport().inputLane());
  EXPECT_FALSE(viewer->independentInput());
  EXPECT_TRUE(testhost::run(std::move(pending)).error().isState(ErrorCode::input_rejected));
}

TEST_F(Session, ClientRaces) {
  auto viewer = client(host->tls_endpoint());
  host->push_frame(ShareFault::delayed(200ms));
  auto running = viewer->next();
  EXPECT_TRUE(testhost::run(viewer->next()).error().isState(ErrorCode::client_unavailable));
  EXPECT_TRUE(testhost::run(std::move(running)).ok());
  // close during a request
  host->push_frame(ShareFault::delayed(200ms));
  auto closing = viewer->next();
  QTimer::singleShot(50ms, [&] { viewer->close(); });
  auto closed = testhost::run(std::move(closing));
  EXPECT_FALSE(closed.ok());
  EXPECT_TRUE(closed.error().isState(ErrorCode::session_changed) ||
              closed.error().isState(ErrorCode::closed))
      << closed.error().text();
  EXPECT_TRUE(testhost::run(viewer->next()).error().isState(ErrorCode::client_unavailable));
  viewer->reset();
  EXPECT_TRUE(viewer->closed());
}

TEST_F(Session, ResetDuringARequestFailsItAndTheNextAsksForAFullFrame) {
  auto viewer = client(host->tls_endpoint());
  ASSERT_TRUE(testhost::run(viewer->next()).ok());
  host->push_frame(ShareFault::delayed(200ms));
  auto running = viewer->next();
  viewer->reset();
  // Fails: the decoder was reset under it, or the session moved on.
  EXPECT_FALSE(testhost::run(std::move(running)).ok());
  auto full = testhost::run(viewer->next());
  ASSERT_TRUE(full.ok());
  EXPECT_EQ(full->kind, "full");
}

TEST_F(Session, ClipTextOnlyAnswersALoneClipRead) {
  host->set_side_data({{"control", true},
                       {"desktop", true},
                       {"clipboard", true},
                       {"inputOk", true},
                       {"clipText", "hello"}});
  auto viewer = client(host->tls_endpoint());
  ASSERT_TRUE(testhost::run(viewer->next()).ok());
  auto lone = testhost::run(viewer->next({{{"kind", "clipRead"}}}));
  ASSERT_TRUE(lone.ok()) << lone.error().text();
  EXPECT_EQ(lone->clipText, QString("hello"));
  auto other = testhost::run(viewer->next({kEnter}));
  ASSERT_TRUE(other.ok()) << other.error().text();
  EXPECT_FALSE(other->clipText.has_value());
}

TEST_F(Session, CloseOrResetDuringARelayDialEndsItsRetries) {
  for (const bool close : {true, false}) {
    host = ShareHost::start({.relay_host = "relay.test"});
    for (int i = 0; i < 5; ++i) host->push_relay(RelayFault::of(RelayFault::Kind::close_upgrade));
    connection::setEndpoint(q(host->relay_endpoint()));
    viewer::TransportSettings settings;
    settings.relay = {0x7F000001, host->relay_port(), "relay.test"};
    settings.dialLimits.firstRetry = 300ms;
    OrvixClient viewer(settings);
    QTimer::singleShot(100ms, [&] { close ? viewer.close() : viewer.reset(); });
    const auto start = std::chrono::steady_clock::now();
    auto result = testhost::run(viewer.next());
    EXPECT_FALSE(result.ok());
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1000ms);  // no retry ran
    testhost::spin(800ms);
    EXPECT_EQ(host->connections(ShareChannel::relay_dial), 1) << (close ? "close" : "reset");
  }
}

TEST_F(Session, PinIsCheckedAfterAHandshakeThatVerified) {
  for (const bool right : {true, false}) {
    auto fd = testhost::run(connection::connectTcp(0x7F000001, host->tls_port(), {}, {}));
    ASSERT_TRUE(fd.ok());
    auto socket = connection::adoptTls(fd.value());
    ASSERT_TRUE(socket.ok());
    connection::TlsParams params;
    params.protocols = {"orvix-hd3"};
    params.pin = right ? q(host->pin()) : QString(64, '0');
    // A configuration under which the certificate passes on its own.
    params.base.setPeerVerifyMode(QSslSocket::VerifyNone);
    auto done = testhost::run(
        connection::handshake(socket.value().get(), params, connection::after(2000ms), {}));
    if (right) {
      EXPECT_TRUE(done.ok()) << done.error().text();
    } else {
      EXPECT_TRUE(done.error().isState(ErrorCode::tls_mismatch)) << done.error().text();
    }
  }
  auto wrong = client(host->tls_endpoint(std::string(64, '0')));
  EXPECT_TRUE(testhost::run(wrong->next()).error().isState(ErrorCode::tls_mismatch));
  auto relayed = client(host->relay_endpoint(std::string(64, '0')));
  EXPECT_TRUE(testhost::run(relayed->next()).error().isState(ErrorCode::tls_mismatch));
}

TEST_F(Session, HttpStatusesAndHostFaults) {
  struct Case {
    std::string endpoint;
    ShareFault fault;
    ErrorKind kind;
    std::optional<ErrorCode> code;  // none: any code of that kind
  };
  const Case cases[] = {
      {host->http_endpoint(), ShareFault::http_status(302), ErrorKind::http,
       ErrorCode::http_status},
      {host->http_endpoint(), ShareFault::http_status(403), ErrorKind::state,
       ErrorCode::unauthorized},
      {host->tls_endpoint(), ShareFault::of(ShareFault::Kind::oversized_line), ErrorKind::format,
       ErrorCode::input_too_large},
      {host->tls_endpoint(), ShareFault::of(ShareFault::Kind::trailing_bytes), ErrorKind::format,
       ErrorCode::unexpected_reply},
      {host->tls_endpoint(), ShareFault::of(ShareFault::Kind::corrupt_digest), ErrorKind::format,
       std::nullopt},
      {host->loopback_endpoint(), ShareFault::of(ShareFault::Kind::cut_line), ErrorKind::socket,
       ErrorCode::session_closed},
      {host->loopback_endpoint(), ShareFault::padded(1500), ErrorKind::state, std::nullopt},
  };
  for (const Case& c : cases) {
    auto viewer = client(c.endpoint);
    host->push_frame(c.fault);
    auto result = testhost::run(viewer->next());
    if (c.kind == ErrorKind::state && !c.code) {
      EXPECT_TRUE(result.ok()) << result.error().text();  // padding changes nothing
      continue;
    }
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().kind, c.kind) << result.error().text();
    if (c.code) {
      EXPECT_EQ(result.error().code, *c.code);
    }
    // The session starts over with a full frame.
    auto again = testhost::run(viewer->next());
    ASSERT_TRUE(again.ok()) << again.error().text();
    EXPECT_EQ(again->kind, "full");
  }
}

}  // namespace
