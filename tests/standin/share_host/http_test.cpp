// The loopback HTTP form: POST "/frame" with "X-Orvix", as a raw client sends it.
#include <gtest/gtest.h>

#include "raw_client.h"
#include "standin/share_host.h"

namespace {

using standin::ShareChannel;
using standin::ShareFault;

// The status stays 0 when the stream ends before the head is complete, so a comparison with a real
// status fails.
struct Response {
  int status = 0;
  std::string head;
  std::string body;
};

// Builds the whole request as one string, with the length taken from the body. The exact text
// matters: the host's record of a request is later compared with a second call of this function.
std::string post(const standin::ShareHost& host, std::string_view key, std::string_view body,
                 std::string_view method = "POST", std::string_view target = "/frame") {
  return std::string(method) + " " + std::string(target) +
         " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(host.http_port()) +
         "\r\nContent-Type: application/json; charset=utf-8\r\n" + "X-Orvix: " + std::string(key) +
         "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + std::string(body);
}

// Reads one response (head, then Content-Length bytes).
Response read_response(net::Channel& c) {
  Response r;
  std::string data;
  std::uint8_t b = 0;
  while (data.find("\r\n\r\n") == std::string::npos) {
    // One byte at a time, so the loop stops right behind the empty line and leaves the body in the
    // stream.
    const net::Result<std::size_t> got = c.read({&b, 1});
    if (!got || got.value() == 0) return r;
    data += static_cast<char>(b);
  }
  r.head = data;
  // The status follows the nine characters of "HTTP/1.1 ".
  r.status = std::stoi(data.substr(9, 3));
  const std::size_t at = data.find("Content-Length: ");
  // The header name with its colon and space is 16 characters long, and the number ends at the
  // carriage return. A head without this exact spelling counts as an empty body.
  std::size_t left = at == std::string::npos ? 0 : std::stoul(data.substr(at + 16));
  std::uint8_t buf[65536];
  while (left > 0) {
    // Never asks for more than the rest of this body, since the next response arrives on the same
    // connection.
    const net::Result<std::size_t> got = c.read({buf, std::min(left, sizeof buf)});
    if (!got || got.value() == 0) break;
    r.body.append(reinterpret_cast<const char*>(buf), got.value());
    left -= got.value();
  }
  return r;
}

TEST(ShareHostHttp, AnswersPostFrameWithFramesOnOneKeptConnection) {
  auto host = standin::ShareHost::start({.width = 80, .height = 60});
  ASSERT_TRUE(host);
  auto c = share_test::plain(host->http_port());
  decoder::Decoder d;
  decoder::Frame frame;

  ASSERT_TRUE(share_test::send(*c, post(*host, host->token(), R"({"op":"live","base":null})")));
  Response r = read_response(*c);
  ASSERT_EQ(r.status, 200);
  EXPECT_EQ(r.body.back(), '}');  // no line feed
  ASSERT_EQ(decoder::code(d.decode_frame(r.body, true, frame)), "");
  EXPECT_EQ(frame.kind, "full");

  host->scribble({0, 0, 10, 10}, 5);
  // Base 1 names the frame decoded just before. The decoder has to be the same one, as a patch
  // only makes sense on top of the picture it holds.
  ASSERT_TRUE(share_test::send(*c, post(*host, host->token(), R"({"op":"live","base":1})")));
  r = read_response(*c);
  ASSERT_EQ(decoder::code(d.decode_frame(r.body, true, frame)), "");
  EXPECT_EQ(frame.kind, "patch");
  EXPECT_EQ(frame.pixels, host->picture().rgba());

  // A wrong key of 64 characters gets 401, but the connection stays usable: the next request goes
  // out on it.
  ASSERT_TRUE(
      share_test::send(*c, post(*host, std::string(64, 'f'), R"({"op":"live","base":null})")));
  EXPECT_EQ(read_response(*c).status, 401);

  // The queued fault replaces the answer to the next frame request only.
  host->push_frame(ShareFault::http_status(302));
  ASSERT_TRUE(share_test::send(*c, post(*host, host->token(), R"({"op":"live","base":null})")));
  r = read_response(*c);
  EXPECT_EQ(r.status, 302);
  EXPECT_NE(
      r.head.find("Location: http://127.0.0.1:" + std::to_string(host->http_port()) + "/frame\r\n"),
      std::string::npos);

  // The refused and the redirected request are recorded too: full, patch, 401 and 302 make four.
  // None of them counts as a violation.
  EXPECT_EQ(host->requests(ShareChannel::http).size(), 4u);
  EXPECT_EQ(host->requests(ShareChannel::http)[1],
            post(*host, host->token(), R"({"op":"live","base":1})"));
  EXPECT_TRUE(host->violations().empty());
}

TEST(ShareHostHttp, RefusesRequestsOutsideTheForm) {
  auto host = standin::ShareHost::start({.width = 80, .height = 60});
  ASSERT_TRUE(host);
  const std::string t = host->token();
  struct Case {
    std::string request;
    int status;
  };
  // Each request departs from the accepted form in one point: the method, a query behind the
  // target, a token inside the body, or the order of the body's members.
  const Case cases[] = {
      {post(*host, t, R"({"op":"live","base":null})", "GET"), 405},
      {post(*host, t, R"({"op":"live","base":null})", "POST", "/frame?x=1"), 404},
      {post(*host, t, R"({"op":"live","base":null,"token":"a"})"), 400},
      {post(*host, t, R"({"base":null,"op":"live"})"), 400},
  };
  std::size_t expected = 0;
  for (const Case& c : cases) {
    // A new connection for each case, so that no refusal can influence the next answer.
    auto stream = share_test::plain(host->http_port());
    ASSERT_TRUE(share_test::send(*stream, c.request));
    EXPECT_EQ(read_response(*stream).status, c.status) << c.request;
    // Counts up with the cases, so each refusal must add exactly one violation.
    EXPECT_EQ(host->violations().size(), ++expected);
  }
}

}  // namespace
