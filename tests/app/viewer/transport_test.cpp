// The session transport against scripted hosts on 127.0.0.1, decoding real frames through
// liborvix_web.so: request bytes per endpoint form and state, reply limits, short error
// replies, the pin, the loopback HTTP form, and disconnects.
#include <gtest/gtest.h>

#include <cstdlib>

#include "app/net/print_errors.h"
#include "app/net/test_hosts.h"
#include "app/viewer/client.h"
#include "frames.h"
#include "protocol/limits.h"

namespace {

using namespace std::chrono_literals;
using connection::ErrorCode;
using connection::ErrorKind;
using testhost::Conn;
using testhost::Frames;
using testhost::kToken;
using testhost::Log;
using testhost::Replies;
using viewer::OrvixTransport;

void useDecoder() { ::setenv("ORVIX_LIB", ORVIX_WEB_PATH, 1); }

// Answers every request line with the next reply (closing when none is left).
testhost::Script answering(Log& log, Replies& replies) {
  return [&log, &replies](Conn& c) {
    while (auto line = c.readLine()) {
      log.add(*line);
      auto reply = replies.next();
      if (!reply) return;
      c.write(*reply);
    }
  };
}

std::string plainEndpoint(std::uint16_t port) {
  return "orvix://127.0.0.1:" + std::to_string(port) + "#" + kToken;
}
std::string tlsEndpoint(std::uint16_t port, const std::string& pin) {
  return "orvix+tls://127.0.0.1:" + std::to_string(port) + "#" + pin + "." + kToken;
}

std::unique_ptr<OrvixTransport> transportFor(const std::string& endpoint,
                                             viewer::TransportSettings settings = {}) {
  testhost::ensureApp();
  useDecoder();
  connection::setEndpoint(QString::fromStdString(endpoint));
  return std::make_unique<OrvixTransport>(std::move(settings));
}

TEST(Transport, RequestLinesOnPlainAndTls) {
  const std::string tail = ",\"token\":\"" + kToken + "\"}";
  const nlohmann::json rich = {
      {"control", true}, {"desktop", true}, {"copyOut", true}, {"soundModes", true}};
  for (const bool tls : {false, true}) {
    Log log;
    Replies replies;
    Frames frames;
    replies.push(frames.full(rich));
    replies.push(frames.same(rich));
    replies.push(frames.same(rich));
    std::unique_ptr<testhost::PlainHost> plain;
    std::unique_ptr<testhost::TlsHost> secure;
    std::string endpoint;
    if (tls) {
      secure = testhost::TlsHost::start(answering(log, replies));
      endpoint = tlsEndpoint(secure->port(), secure->pin());
    } else {
      plain = testhost::PlainHost::start(answering(log, replies));
      endpoint = plainEndpoint(plain->port());
    }
    auto transport = transportFor(endpoint);
    transport->setQuality(1080);
    transport->setFollowCopies(true);
    auto first = testhost::run(transport->read(std::nullopt, {}));
    ASSERT_TRUE(first.ok()) << first.error().text();
    EXPECT_EQ(first->kind, "full");
    EXPECT_EQ(first->control, tls);  // view-only on the loopback form
    EXPECT_TRUE(first->desktop);
    auto second = testhost::run(transport->read(first->seq, {}));
    ASSERT_TRUE(second.ok()) << second.error().text();
    EXPECT_FALSE(second->image.has_value());  // "same": no pixels read
    std::vector<viewer::InputEntry> entries = {{{"kind", "key"}, {"key", "enter"}}};
    auto third = testhost::run(transport->read(second->seq, entries));
    if (!tls) {
      ASSERT_FALSE(third.ok());
      EXPECT_TRUE(third.error().isState(ErrorCode::read_only));
    }
    const auto lines = log.lines();
    ASSERT_EQ(lines.size(), tls ? 3u : 2u);
    EXPECT_EQ(lines[0], "{\"op\":\"live\",\"base\":null" + tail);
    if (tls) {
      EXPECT_EQ(
          lines[1],
          "{\"op\":\"live\",\"base\":1,\"sound\":\"mute\",\"quality\":1080,\"follow\":true" + tail);
      EXPECT_EQ(lines[2], "{\"op\":\"live\",\"base\":" + std::to_string(second->seq) +
                              ",\"sound\":\"mute\",\"input\":[{\"kind\":\"key\","
                              "\"key\":\"enter\"}],\"quality\":1080,\"follow\":true" +
                              tail);
    } else {
      EXPECT_EQ(lines[1], "{\"op\":\"live\",\"base\":1" + tail);
    }
  }
}

TEST(Transport, InputGateRefusesBeforeSending) {
  Log log;
  Replies replies;
  Frames frames;
  replies.push(frames.full(testhost::controlling()));
  auto host = testhost::TlsHost::start(answering(log, replies));
  auto transport = transportFor(tlsEndpoint(host->port(), host->pin()));
  const viewer::InputEntry key = {{"kind", "key"}, {"key", "tab"}};
  // Before the first frame of a connection.
  auto early = testhost::run(transport->read(1, {key}));
  EXPECT_TRUE(early.error().isState(ErrorCode::read_only));
  auto first = testhost::run(transport->read(std::nullopt, {}));
  ASSERT_TRUE(first.ok()) << first.error().text();
  const std::vector<std::pair<std::optional<std::uint64_t>, std::size_t>> refused = {
      {std::nullopt, 1}, {first->seq + 1, 1}, {first->seq, 9}};
  for (const auto& [base, count] : refused) {
    auto result = testhost::run(transport->read(base, std::vector<viewer::InputEntry>(count, key)));
    EXPECT_TRUE(result.error().isState(ErrorCode::read_only)) << count;
  }
  EXPECT_EQ(log.lines().size(), 1u);
}

TEST(Transport, RequestOfExactly4096BytesIsWrittenOneMoreIsRefused) {
  Log log;
  Replies replies;
  Frames frames;
  replies.push(frames.full(testhost::controlling()));
  replies.push(frames.same(testhost::controlling()));
  auto host = testhost::TlsHost::start(answering(log, replies));
  auto transport = transportFor(tlsEndpoint(host->port(), host->pin()));
  auto first = testhost::run(transport->read(std::nullopt, {}));
  ASSERT_TRUE(first.ok());
  // {"op":"live","base":1,"input":[{"kind":"text","text":"…"}],"token":"…"}\n
  const std::size_t fixed =
      std::string(
          "{\"op\":\"live\",\"base\":1,\"input\":[{\"kind\":\"text\",\"text\":\"\"}],"
          "\"token\":\"\"}\n")
          .size() +
      kToken.size();
  auto entry = [](std::size_t n) {
    return viewer::InputEntry{{"kind", "text"}, {"text", std::string(n, 'x')}};
  };
  auto exact = testhost::run(transport->read(first->seq, {entry(4096 - fixed)}));
  ASSERT_TRUE(exact.ok()) << exact.error().text();
  ASSERT_EQ(log.lines().size(), 2u);
  EXPECT_EQ(log.lines()[1].size() + 1, 4096u);
  auto tooLarge = testhost::run(transport->read(exact->seq, {entry(4096 - fixed + 1)}));
  EXPECT_TRUE(tooLarge.error().isState(ErrorCode::request_too_large));
  testhost::spin(20ms);
  EXPECT_EQ(log.lines().size(), 2u);
}

TEST(Transport, ShortRepliesAndReplyLimits) {
  struct Case {
    std::string reply;
    ErrorKind kind;
    std::optional<ErrorCode> code;  // none: any code of that kind
  };
  const std::string error1025 = [] {
    std::string s = "{\"ok\":false,\"error\":\"busy\",\"pad\":\"";
    s += std::string(1025 - s.size() - 2, 'p');
    return s + "\"}";
  }();
  ASSERT_EQ(error1025.size(), 1025u);
  const Case cases[] = {
      {"{\"ok\":false,\"error\":\"window_unavailable\"}\n", ErrorKind::state,
       ErrorCode::window_changed},
      {"{\"ok\":false,\"error\":\"invalid_token\"}\n", ErrorKind::state, ErrorCode::unauthorized},
      {"{\"ok\":false,\"error\":\"busy\"}\n", ErrorKind::state, ErrorCode::busy},
      {"{\"ok\":false}\n", ErrorKind::state, ErrorCode::remote_error},
      {"\n", ErrorKind::format, ErrorCode::invalid_json},
      {"{\"ok\":true}\n", ErrorKind::format, std::nullopt},  // short but decoded: refused there
      {error1025 + "\n", ErrorKind::format, std::nullopt},   // past 1024: straight to the decoder
      {"{\"ok\":false}\nx", ErrorKind::format, ErrorCode::unexpected_reply},
      {std::string(protocol::kMaxFrameMessageBytes, ' ') + "\n", ErrorKind::format, std::nullopt},
      {std::string(protocol::kMaxFrameMessageBytes + 1, ' ') + "\n", ErrorKind::format,
       ErrorCode::input_too_large},
  };
  for (const Case& c : cases) {
    Log log;
    auto host = testhost::PlainHost::start([&](Conn& conn) {
      if (conn.readLine()) conn.write(c.reply);
      conn.readLine();
    });
    auto transport = transportFor(plainEndpoint(host->port()));
    auto result = testhost::run(transport->read(std::nullopt, {}));
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().kind, c.kind) << c.reply.substr(0, 60);
    if (c.code) {
      EXPECT_EQ(result.error().code, *c.code) << c.reply.substr(0, 60);
    } else {
      EXPECT_NE(result.error().code, ErrorCode::input_too_large);
    }
    EXPECT_FALSE(transport->connected());  // every failure disconnects
  }
}

TEST(Transport, PinMismatchAndClosedConnection) {
  auto host = testhost::TlsHost::start([](Conn& c) { c.readLine(); });
  const std::string wrong(64, '0');
  auto transport = transportFor(tlsEndpoint(host->port(), wrong));
  auto result = testhost::run(transport->read(std::nullopt, {}));
  EXPECT_TRUE(result.error().isState(ErrorCode::tls_mismatch)) << result.error().text();

  auto closing = testhost::TlsHost::start([](Conn& c) {
    c.readLine();
    c.write("{\"ok\":");
    c.close();
  });
  auto cut = transportFor(tlsEndpoint(closing->port(), closing->pin()));
  auto ended = testhost::run(cut->read(std::nullopt, {}));
  EXPECT_EQ(ended.error().kind, ErrorKind::socket);
  EXPECT_EQ(ended.error().code, ErrorCode::session_closed);

  // A peer that ends the handshake, or answers it with something that is not TLS, fails
  // the TLS step.
  for (const std::string answer : {"", "HTTP/1.1 400 Bad Request\r\n\r\n"}) {
    auto plain = testhost::PlainHost::start([&](Conn& conn) {
      conn.readUntil("\x16");  // the first byte of the client's hello
      if (!answer.empty()) conn.write(answer);
      conn.close();
    });
    auto refused = transportFor(tlsEndpoint(plain->port(), wrong));
    auto failed = testhost::run(refused->read(std::nullopt, {}));
    EXPECT_EQ(failed.error().kind, ErrorKind::tls) << failed.error().text();
    EXPECT_EQ(failed.error().code, ErrorCode::tls_failed) << answer;
  }
}

TEST(Transport, TimeOutCoversTheWholeRequest) {
  auto host = testhost::PlainHost::start([](Conn& c) {
    c.readLine();
    c.readLine();
  });
  viewer::TransportSettings settings;
  settings.timeout = 200ms;
  auto transport = transportFor(plainEndpoint(host->port()), settings);
  auto result = testhost::run(transport->read(std::nullopt, {}));
  EXPECT_EQ(result.error().kind, ErrorKind::timeout);
}

TEST(Transport, ClosedAndInvalidEndpointDoNotDial) {
  auto host = testhost::PlainHost::start([](Conn& c) { c.readLine(); });
  auto transport = transportFor(plainEndpoint(host->port()));
  transport->close();
  EXPECT_TRUE(testhost::run(transport->read(std::nullopt, {})).error().isState(ErrorCode::closed));
  auto invalid = transportFor("orvix://127.0.0.1:0#" + kToken);
  EXPECT_TRUE(
      testhost::run(invalid->read(std::nullopt, {})).error().isState(ErrorCode::invalid_endpoint));
  testhost::spin(50ms);
  EXPECT_EQ(host->accepted(), 0);
}

// A loopback web server answering one POST with `status` (and `body` for 200).
struct WebPlan {
  int status;
  std::string body;
};

TEST(Transport, LoopbackHttp) {
  Frames frames;
  const std::string full = frames.full();
  const WebPlan plans[] = {
      {200, full.substr(0, full.size() - 1)}, {302, ""}, {403, ""}, {401, ""}, {500, ""}};
  for (const WebPlan& plan : plans) {
    Log log;
    auto host = testhost::PlainHost::start([&](Conn& c) {
      auto head = c.readUntil("\r\n\r\n");
      if (!head) return;
      log.add(*head);
      const std::string body = c.readUntil("}").value_or("");
      log.add(body);
      std::string response = "HTTP/1.1 " + std::to_string(plan.status) + " X\r\n";
      if (plan.status == 302) response += "Location: http://127.0.0.1:1/frame\r\n";
      response += "Content-Length: " + std::to_string(plan.body.size()) +
                  "\r\nConnection: close\r\n\r\n" + plan.body;
      c.write(response);
    });
    auto transport =
        transportFor("http://127.0.0.1:" + std::to_string(host->port()) + "/x?y=1#" + kToken);
    transport->setQuality(720);
    auto result = testhost::run(transport->read(std::nullopt, {}));
    if (plan.status == 200) {
      ASSERT_TRUE(result.ok()) << result.error().text();
      EXPECT_FALSE(result->control);
      ASSERT_TRUE(result->image && result->image->ok());
      EXPECT_EQ(result->image->value().width(), 64);
    } else if (plan.status == 401 || plan.status == 403) {
      EXPECT_TRUE(result.error().isState(ErrorCode::unauthorized)) << result.error().text();
    } else {
      EXPECT_EQ(result.error().kind, ErrorKind::http);
      EXPECT_EQ(result.error().code, ErrorCode::http_status);
      EXPECT_EQ(result.error().httpStatus, plan.status);
    }
    const auto lines = log.lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].rfind("POST /frame HTTP/1.1\r\n", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find("X-Orvix: " + kToken + "\r\n"), std::string::npos);
    EXPECT_NE(lines[0].find("application/json; charset=utf-8"), std::string::npos);
    EXPECT_EQ(lines[1], "{\"op\":\"live\",\"base\":null}");
  }
}

}  // namespace
