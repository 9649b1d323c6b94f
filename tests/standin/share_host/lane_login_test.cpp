// The input lane and the password login on the TLS port, and the fingerprint probe.
#include <gtest/gtest.h>

#include "json/writer.h"
#include "raw_client.h"
#include "standin/share_host.h"

namespace {

using share_test::Session;
using standin::ShareChannel;
using standin::ShareFault;

// One left click as a complete request line. The token goes in unescaped, so it must not contain
// quotes or backslashes.
std::string lane_request(const std::string& token, std::uint64_t base) {
  return R"({"op":"input","token":")" + token + R"(","base":)" + std::to_string(base) +
         R"(,"input":[{"kind":"click","x":10,"y":20,"button":"left","count":1}]})"
         "\n";
}

TEST(ShareHostLane, FramesGrantTheLaneWhichAcceptsAndRefusesInput) {
  auto host = standin::ShareHost::start({.width = 64, .height = 48});
  ASSERT_TRUE(host);
  // Must come before the first frame request, because the grant travels inside a frame's reply.
  host->set_side_data(host->lane_grant());
  auto frames_stream = share_test::tls(host->tls_port(), host->pin());
  ASSERT_TRUE(frames_stream);
  Session frames(std::move(frames_stream));
  const std::string granted = frames.request(share_test::live("null", host->token()));
  EXPECT_NE(granted.find("\"inputLane\":\"" + host->lane_token() + "\""), std::string::npos);

  // Input goes over a second TLS connection of its own, while the first one keeps asking for
  // frames.
  auto lane_stream = share_test::tls(host->tls_port(), host->pin());
  ASSERT_TRUE(lane_stream);
  Session lane(std::move(lane_stream));
  EXPECT_EQ(lane.request(lane_request(host->lane_token(), 1)), R"({"inputOk":true,"ok":true})");
  // Only one frame has been requested so far, so base 9 matches nothing the client could have
  // seen.
  EXPECT_EQ(lane.request(lane_request(host->lane_token(), 9)),
            R"({"error":"expired_frame","ok":false})");
  // The token for frames does not open the lane. The refusal leaves the connection open, as the
  // following requests show.
  EXPECT_EQ(lane.request(lane_request(host->token(), 1)), R"({"error":"unauthorized","ok":false})");

  // The three faults are used up in the order they were queued, one per lane request, although
  // each request is itself valid.
  host->push_lane(ShareFault::error("busy"));
  host->push_lane(ShareFault::raw("{\"ok\":true,\"inputOk\":false}\n"));
  host->push_lane(ShareFault::of(ShareFault::Kind::oversized_line));
  EXPECT_EQ(lane.request(lane_request(host->lane_token(), 1)), R"({"error":"busy","ok":false})");
  EXPECT_EQ(lane.request(lane_request(host->lane_token(), 1)), R"({"ok":true,"inputOk":false})");
  // The size is taken after request() has removed a closing line feed.
  EXPECT_EQ(lane.request(lane_request(host->lane_token(), 1)).size(), 513u);

  // A frame without the rights ends the grant.
  host->set_side_data({{"control", true}, {"desktop", true}});
  frames.request(share_test::live("1", host->token()));
  // The base has moved on with the second frame request, yet the click is refused, because that
  // frame's side data no longer carried the grant.
  EXPECT_EQ(lane.request(lane_request(host->lane_token(), 2)),
            R"({"error":"expired_frame","ok":false})");

  // Three plain requests, three answered by faults and one after the grant ended make seven;
  // refused ones are recorded as well.
  EXPECT_EQ(host->requests(ShareChannel::lane).size(), 7u);
  EXPECT_EQ(host->connections(ShareChannel::lane), 1);
  EXPECT_EQ(host->connections(ShareChannel::tls), 1);
  EXPECT_TRUE(host->violations().empty());

  // Side entries never go over the lane.
  EXPECT_EQ(lane.request(R"({"op":"input","token":")" + host->lane_token() +
                         R"(","base":2,"input":[{"kind":"clipRead"}]})"
                         "\n"),
            R"({"error":"invalid_request","ok":false})");
  EXPECT_EQ(host->violations().size(), 1u);
}

// Each attempt opens a connection of its own and offers a single protocol. Returns the reply
// without its line feed, or an empty string when the handshake failed.
std::string login(const standin::ShareHost& host, const std::string& password) {
  auto stream = share_test::tls(host.tls_port(), host.pin(), {"orvix-hd1"});
  EXPECT_TRUE(stream);
  if (!stream) return {};
  EXPECT_EQ(stream->negotiated_protocol(), "orvix-hd1");
  Session s(std::move(stream));
  std::string line = R"({"op":"login","password":)";
  // Appends the password as a JSON string, quotes included, so special characters cannot break the
  // line.
  json::write_text(password, line);
  return s.request(line + "}\n");
}

TEST(ShareHostLogin, GivesTheTokenForThePasswordAndLimitsBadAttempts) {
  auto host = standin::ShareHost::start({.password = "pässwort", .max_bad_logins = 2});
  ASSERT_TRUE(host);
  EXPECT_EQ(login(*host, "pässwort"), R"({"ok":true,"token":")" + host->token() + "\"}");
  EXPECT_EQ(login(*host, "wrong"), R"({"error":"bad_password","ok":false})");
  EXPECT_EQ(login(*host, "wrong"), R"({"error":"bad_password","ok":false})");
  // Two wrong passwords have used up the limit of 2, so now even the right one is refused. The
  // successful login at the start did not count towards it.
  EXPECT_EQ(login(*host, "pässwort"), R"({"error":"rate_limited","ok":false})");
  host->push_login(ShareFault::raw("{\"ok\":true}\n"));
  // A queued reply goes out whatever the password, and even while the limit is in force.
  EXPECT_EQ(login(*host, "anything"), R"({"ok":true})");
  EXPECT_EQ(host->connections(ShareChannel::login), 5);

  // A probe: a handshake and nothing else.
  EXPECT_TRUE(share_test::tls(host->tls_port(), host->pin(), {"orvix-hd1"}));
  // The probe's stream is closed as soon as the check above ends, but the host may notice later.
  // Polls for about a second at most, 200 times 5 ms.
  for (int i = 0; i < 200 && host->probes() == 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(host->probes(), 1);
  for (const std::string& v : host->violations()) EXPECT_EQ(v.find("pässwort"), std::string::npos);
  EXPECT_TRUE(host->violations().empty());
}

}  // namespace
