// Frames over the stream forms (plain TCP and direct TLS), decoded by the real decoder;
// the host refusing requests that break the protocol; frame faults as a client sees them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

#include "json/reader.h"
#include "raw_client.h"
#include "standin/share_host.h"

namespace {

using share_test::Session;
using standin::ShareChannel;
using standin::ShareFault;

// Goes through unsigned char because toupper is undefined for negative values other than EOF.
std::string upper(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return text;
}

// Decodes `reply` and checks the picture equals the host's.
void expect_frame(decoder::Decoder& d, const std::string& reply, const standin::ShareHost& host,
                  std::string_view kind) {
  // The frame is new on each call, but the decoder must be the same for a whole connection: a
  // patch or a "same" reply is completed from the picture it kept. That is why the pixels are
  // compared in full for all three kinds.
  decoder::Frame frame;
  // A failed assertion leaves only this helper; the calling test runs on. The reply is cut to 200
  // characters to keep the message readable.
  ASSERT_EQ(decoder::code(d.decode_frame(reply, true, frame)), "") << reply.substr(0, 200);
  EXPECT_EQ(frame.kind, kind);
  EXPECT_EQ(frame.pixels, host.picture().rgba());
}

TEST(ShareHostStream, LoopbackServesFullPatchAndSameFramesThatDecode) {
  auto host = standin::ShareHost::start();
  ASSERT_TRUE(host);
  host->set_side_data({{"desktop", true}, {"cursor", nlohmann::json::array()}});
  Session s(share_test::plain(host->loopback_port()));
  decoder::Decoder d;

  // The loopback form may carry its token in upper-case hex.
  const std::string token = upper(host->token());
  std::string reply = s.request(share_test::live("null", token));
  expect_frame(d, reply, *host, "full");
  EXPECT_NE(reply.find("\"desktop\":true"), std::string::npos);

  // Changing the picture between two requests is what makes the next reply a patch. The request
  // after it finds nothing changed and gets "same".
  host->scribble({40, 30, 100, 50}, 3);
  expect_frame(d, s.request(share_test::live(std::to_string(d.seq()), token)), *host, "patch");
  expect_frame(d, s.request(share_test::live(std::to_string(d.seq()), token)), *host, "same");

  const std::vector<std::string> lines = host->requests(ShareChannel::loopback);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], share_test::live("null", token));
  // The first frame had number 1 and the patch number 2, so the third request names 2 as its base.
  EXPECT_EQ(lines[2], share_test::live("2", token));
  EXPECT_TRUE(host->violations().empty());
}

TEST(ShareHostStream, TlsSelectsTheFirstProtocolAndWantsTheExactToken) {
  auto host = standin::ShareHost::start(
      {.width = 320, .height = 200, .digest = standin::DigestKind::sha256});
  ASSERT_TRUE(host);
  // Offers the helper's default list of three protocols, of which the host picks the first.
  auto stream = share_test::tls(host->tls_port(), host->pin());
  ASSERT_TRUE(stream);
  EXPECT_EQ(stream->negotiated_protocol(), "orvix-hd3");
  Session s(std::move(stream));
  decoder::Decoder d;
  expect_frame(d, s.request(share_test::live("null", host->token())), *host, "full");
  host->scribble({0, 0, 320, 20}, 9);
  expect_frame(d, s.request(share_test::live("1", host->token())), *host, "patch");  // PNG patch

  // Base 2 is the frame just decoded, so only the letter case of the token can be the reason.
  // Loopback accepts the same spelling.
  EXPECT_EQ(s.request(share_test::live("2", upper(host->token()))),
            R"({"error":"unauthorized","ok":false})");
  // line() returns an empty string once the stream has ended.
  EXPECT_EQ(s.line(), "");  // and the host hangs up
  EXPECT_TRUE(host->violations().empty());

  // Another pin is refused by the client's check.
  EXPECT_FALSE(share_test::tls(host->tls_port(), std::string(64, 'a')));
}

TEST(ShareHostStream, RefusesRequestsThatBreakTheProtocol) {
  auto host = standin::ShareHost::start({.width = 64, .height = 48});
  ASSERT_TRUE(host);
  const std::string t = host->token();
  struct Case {
    std::string line;
    std::string reply;
  };
  // The accepted line is the one live() writes: op, base, token, no spaces, one line feed. The
  // cases break it by member order, a space, a carriage return, an extra member, an input request
  // on this port, a second request sent along with the first, and an overlong token. Only the last
  // gets its own error name.
  const Case cases[] = {
      {R"({"op":"live","token":")" + t +
           R"(","base":null})"
           "\n",
       R"({"error":"invalid_request","ok":false})"},
      {R"({"op": "live","base":null,"token":")" + t + "\"}\n",
       R"({"error":"invalid_request","ok":false})"},
      {R"({"op":"live","base":null,"token":")" + t + "\"}\r\n",
       R"({"error":"invalid_request","ok":false})"},
      {R"({"op":"live","base":1,"sound":"mute","token":")" + t + "\"}\n",
       R"({"error":"invalid_request","ok":false})"},
      {R"({"op":"input","token":")" + t +
           R"(","base":1,"input":[{"kind":"key","key":"a"}]})"
           "\n",
       R"({"error":"invalid_request","ok":false})"},
      {share_test::live("null", t) + share_test::live("null", t),
       R"({"error":"invalid_request","ok":false})"},
      {R"({"op":"live","base":null,"token":")" + std::string(4096, 'a') + "\"}\n",
       R"({"error":"request_too_large","ok":false})"},
  };
  std::size_t expected_violations = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line.substr(0, 60));
    // The host closes the connection after each of these refusals, so no session can be reused.
    Session s(share_test::plain(host->loopback_port()));
    // Sent directly rather than through request(), which would strip the line feed that is
    // compared below.
    ASSERT_TRUE(share_test::send(*s.stream, c.line));
    EXPECT_EQ(s.line(), c.reply + "\n");
    EXPECT_EQ(s.line(), "");
    const std::vector<std::string> seen = host->violations();
    EXPECT_EQ(seen.size(), ++expected_violations);
    // The recorded violations describe requests that carried the real token, and must not repeat
    // it.
    for (const std::string& v : seen) EXPECT_EQ(v.find(t), std::string::npos);
  }
}

TEST(ShareHostStream, FrameFaultsReachTheClientOnePerRequest) {
  auto host = standin::ShareHost::start({.width = 64, .height = 48});
  ASSERT_TRUE(host);
  const std::string t = host->token();
  // The fault queue belongs to the host, not to a connection, so a fault queued before this call
  // meets the first request on the new session.
  const auto fresh = [&] { return Session(share_test::plain(host->loopback_port())); };

  // Used up in this order by the first three requests. A raw reply goes out byte for byte, as its
  // member order shows, while merge adds its member to an ordinary frame.
  host->push_frame(ShareFault::error("busy"));
  host->push_frame(ShareFault::raw("{\"ok\":false,\"error\":\"window_unavailable\"}\n"));
  host->push_frame(ShareFault::merge({{"inputLane", "x"}}));
  {
    Session s = fresh();
    EXPECT_EQ(s.request(share_test::live("null", t)), R"({"error":"busy","ok":false})");
    EXPECT_EQ(s.request(share_test::live("null", t)),
              R"({"ok":false,"error":"window_unavailable"})");
    EXPECT_NE(s.request(share_test::live("null", t)).find(R"("inputLane":"x")"), std::string::npos);
    // The merged reply counted as frame 1, so it can serve as the base here.
    EXPECT_EQ(s.request(share_test::live("1", t)).find("inputLane"),
              std::string::npos);  // one request only
  }
  host->push_frame(ShareFault::of(ShareFault::Kind::trailing_bytes));
  {
    Session s = fresh();
    EXPECT_EQ(s.request(share_test::live("null", t)).front(), '{');
    // request() takes only the line; whatever came behind it stays in the reader, where a client
    // can detect it.
    EXPECT_EQ(s.reader->buffered(), 2u);  // "{}" behind the line feed
  }
  host->push_frame(ShareFault::of(ShareFault::Kind::cut_line));
  {
    Session s = fresh();
    // Uses send and line() because request() would hide whether the line feed was there.
    ASSERT_TRUE(share_test::send(*s.stream, share_test::live("null", t)));
    const std::string cut = s.line();
    EXPECT_GT(cut.size(), 10u);
    EXPECT_NE(cut.back(), '\n');
  }
  host->push_frame(ShareFault::padded(65536));
  {
    Session s = fresh();
    const std::string reply = s.request(share_test::live("null", t));
    // The padded size leaves out the line feed, which request() has removed. The padding must not
    // disturb decoding.
    EXPECT_EQ(reply.size(), 65536u);
    decoder::Decoder d;
    decoder::Frame frame;
    EXPECT_EQ(decoder::code(d.decode_frame(reply, true, frame)), "");
  }
  host->push_frame(ShareFault::of(ShareFault::Kind::corrupt_digest));
  {
    Session s = fresh();
    decoder::Decoder d;
    decoder::Frame frame;
    // The reply is a complete line, so only the decoder's digest check can notice the damage.
    EXPECT_EQ(decoder::code(d.decode_frame(s.request(share_test::live("null", t)), true, frame)),
              "corrupt_frame");
    // The refused frame is not the base of the next: a full frame follows.
    EXPECT_EQ(decoder::code(d.decode_frame(s.request(share_test::live("null", t)), true, frame)),
              "");
  }
  host->push_frame(ShareFault::of(ShareFault::Kind::close));
  {
    Session s = fresh();
    // An empty result means that the connection ended without a single byte of reply.
    EXPECT_EQ(s.request(share_test::live("null", t)), "");
  }
  host->push_frame(ShareFault::of(ShareFault::Kind::silence));
  {
    Session s = fresh();
    ASSERT_TRUE(share_test::send(*s.stream, share_test::live("null", t)));
    ::shutdown(static_cast<share_test::SocketStream&>(*s.stream).fd(), SHUT_WR);
    // Closing only the sending side tells the host that the client is done, while this side can
    // still read. With both directions left open, the read would last until the five second limit
    // set in dial(). The cast above relies on fresh() using a plain SocketStream.
    EXPECT_EQ(s.line(), "");  // nothing until the client gave up
  }
  // Faults the host was told to produce are not held against the client.
  EXPECT_TRUE(host->violations().empty());
}

}  // namespace
