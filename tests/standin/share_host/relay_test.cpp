// The relay: the upgrade exchange, the join line, then TLS end to end on the same socket.
#include <gtest/gtest.h>

#include "raw_client.h"
#include "standin/share_host.h"

namespace {

using share_test::Session;
using standin::RelayFault;
using standin::ShareChannel;

// The order of the header lines is part of the form: the same request with Connection and Upgrade
// swapped is answered with 400 in the last case below.
const std::string kUpgrade =
    "GET /vl1 HTTP/1.1\r\nHost: relay.test\r\nConnection: Upgrade\r\nUpgrade: velmora\r\n\r\n";

// The upgrade reply's head, read byte by byte up to its empty line (or the end).
std::string read_head(net::Channel& c) {
  std::string head;
  std::uint8_t b = 0;
  while (head.find("\r\n\r\n") == std::string::npos) {
    // Reading in larger pieces could swallow bytes behind the head, and this function has nowhere
    // to hand them back.
    const net::Result<std::size_t> got = c.read({&b, 1});
    if (!got || got.value() == 0) break;
    head += static_cast<char>(b);
  }
  return head;
}

TEST(ShareHostRelay, UpgradesJoinsAndRunsTlsOnTheSameSocket) {
  auto host = standin::ShareHost::start({.width = 64, .height = 48, .relay_host = "relay.test"});
  ASSERT_TRUE(host);
  // The endpoint holds what a client needs in turn: the device id for the join line, the pin for
  // the certificate check and the token for the frame requests.
  ASSERT_EQ(host->relay_endpoint(),
            "orvix+relay://" + host->device_id() + "#" + host->pin() + "." + host->token());
  auto raw = share_test::plain(host->relay_port());
  ASSERT_TRUE(share_test::send(*raw, kUpgrade));
  // Searching backwards from position 0 can only match at the start, so this is a prefix test; the
  // rest of the head is left open.
  EXPECT_EQ(read_head(*raw).rfind("HTTP/1.1 101 ", 0), 0u);
  const std::string join = "VL1 JOIN " + host->device_id() + "\n";
  ASSERT_TRUE(share_test::send(*raw, join));
  EXPECT_EQ(share_test::read_line(*raw), "OK\n");

  // Moves the socket out of the plain stream, which must not be read or written afterwards. The
  // join reply has to be read completely first, or its bytes would be taken for part of the
  // handshake.
  auto stream = share_test::tls_on(raw->take(), host->pin(), {"orvix-hd1"});
  ASSERT_TRUE(stream);
  EXPECT_EQ(stream->negotiated_protocol(), "orvix-hd1");
  Session s(std::move(stream));
  decoder::Decoder d;
  decoder::Frame frame;
  ASSERT_EQ(decoder::code(
                d.decode_frame(s.request(share_test::live("null", host->token())), true, frame)),
            "");
  EXPECT_EQ(frame.pixels, host->picture().rgba());

  // The two plain-text steps are recorded under relay_dial, and the frame request sent inside TLS
  // under relay.
  EXPECT_EQ(host->requests(ShareChannel::relay_dial), (std::vector<std::string>{kUpgrade, join}));
  EXPECT_EQ(host->requests(ShareChannel::relay).size(), 1u);
  EXPECT_EQ(host->connections(ShareChannel::relay), 1);
  EXPECT_TRUE(host->violations().empty());
}

TEST(ShareHostRelay, RefusalsAsTheClientSeesThem) {
  auto host = standin::ShareHost::start({.width = 64, .height = 48});
  ASSERT_TRUE(host);
  const std::string join = "VL1 JOIN " + host->device_id() + "\n";

  // A relay fault applies to one connection, so each is queued just before its own block. The
  // braces close the socket before the next case starts.
  host->push_relay(
      RelayFault::of(RelayFault::Kind::upgrade_reply, "HTTP/1.1 404 Not Found\r\n\r\n"));
  {
    auto raw = share_test::plain(host->relay_port());
    ASSERT_TRUE(share_test::send(*raw, kUpgrade));
    EXPECT_EQ(read_head(*raw), "HTTP/1.1 404 Not Found\r\n\r\n");
  }
  host->push_relay(RelayFault::of(RelayFault::Kind::join_reply, "OK\r\n"));
  {
    auto raw = share_test::plain(host->relay_port());
    ASSERT_TRUE(share_test::send(*raw, kUpgrade));
    // The head is not checked here but must still be consumed, or read_line would return its first
    // line instead of the join reply.
    read_head(*raw);
    ASSERT_TRUE(share_test::send(*raw, join));
    // The carriage return has to arrive unchanged, as it is what sets this reply apart from a
    // proper "OK" line.
    EXPECT_EQ(share_test::read_line(*raw), "OK\r\n");
  }
  {
    auto raw = share_test::plain(host->relay_port());  // a device the relay does not know
    ASSERT_TRUE(share_test::send(*raw, kUpgrade));
    read_head(*raw);
    // No fault is queued here: this is the relay's own answer. An unknown device is not a
    // violation either, as the check further down shows.
    ASSERT_TRUE(share_test::send(*raw, "VL1 JOIN 100000001\n"));
    EXPECT_EQ(share_test::read_line(*raw), "offline\n");
  }
  host->push_relay(RelayFault::of(RelayFault::Kind::no_alpn));
  {
    auto raw = share_test::plain(host->relay_port());
    ASSERT_TRUE(share_test::send(*raw, kUpgrade));
    read_head(*raw);
    ASSERT_TRUE(share_test::send(*raw, join));
    EXPECT_EQ(share_test::read_line(*raw), "OK\n");
    auto stream = share_test::tls_on(raw->take(), host->pin(), {"orvix-hd1"});
    ASSERT_TRUE(stream);
    // The handshake succeeds, but no protocol is agreed although the client offered one.
    EXPECT_EQ(stream->negotiated_protocol(), "");
  }
  EXPECT_TRUE(host->violations().empty());

  {
    auto raw = share_test::plain(host->relay_port());  // the upgrade lines out of order
    ASSERT_TRUE(share_test::send(*raw,
                                 "GET /vl1 HTTP/1.1\r\nHost: relay.test\r\nUpgrade: "
                                 "velmora\r\nConnection: Upgrade\r\n\r\n"));
    EXPECT_EQ(read_head(*raw).rfind("HTTP/1.1 400 ", 0), 0u);
  }
  EXPECT_EQ(host->violations().size(), 1u);
  // One for each of the five blocks, including those that never reached a join.
  EXPECT_EQ(host->connections(ShareChannel::relay_dial), 5);
}

}  // namespace
