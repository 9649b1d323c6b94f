#include "agent/invitation.h"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

const std::string kPin(64, 'a');
const std::string kToken = std::string(32, '0') + "0123456789abcdef0123456789abcdef";

std::string invite(const std::string& host_port, const std::string& pin = kPin,
                   const std::string& token = kToken) {
  return "orvix+ai://" + host_port + "#" + pin + "." + token;
}

std::string with_upper(std::string hex) {
  hex[10] = 'A';
  return hex;
}

struct Case {
  std::string text;
  std::optional<agent::SocketAddress> address;  // nothing: refused
};

agent::SocketAddress addr(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d,
                          std::uint16_t port) {
  return {{a, b, c, d}, port};
}

TEST(Invitation, ParsesOnlyWellFormedPrivateInvitations) {
  const std::vector<Case> cases = {
      {invite("192.168.1.20:21118"), addr(192, 168, 1, 20, 21118)},
      // accepted ranges and their edges
      {invite("100.64.0.1:1"), addr(100, 64, 0, 1, 1)},
      {invite("100.127.255.254:65535"), addr(100, 127, 255, 254, 65535)},
      {invite("172.16.0.1:443"), addr(172, 16, 0, 1, 443)},
      {invite("172.31.255.254:443"), addr(172, 31, 255, 254, 443)},
      {invite("10.255.255.255:443"), addr(10, 255, 255, 255, 443)},
      {invite("127.0.0.1:443"), addr(127, 0, 0, 1, 443)},
      {invite("10.0.0.0:443"), addr(10, 0, 0, 0, 443)},
      {invite("10.0.0.1:0080"), addr(10, 0, 0, 1, 80)},
      // refused addresses
      {invite("100.63.255.255:443"), std::nullopt},
      {invite("100.128.0.1:443"), std::nullopt},
      {invite("172.15.0.1:443"), std::nullopt},
      {invite("172.32.0.1:443"), std::nullopt},
      {invite("192.169.0.1:443"), std::nullopt},
      {invite("169.254.1.1:443"), std::nullopt},
      {invite("203.0.113.7:443"), std::nullopt},
      {invite("0.0.0.0:443"), std::nullopt},
      {invite("224.0.0.1:443"), std::nullopt},
      {invite("255.255.255.255:443"), std::nullopt},
      // malformed addresses and ports
      {invite("010.0.0.1:443"), std::nullopt},
      {invite("10.00.0.1:443"), std::nullopt},
      {invite("10.0.0.256:443"), std::nullopt},
      {invite("10.0.0.1000:443"), std::nullopt},
      {invite("10.0.0:443"), std::nullopt},
      {invite("10.0.0.1.2:443"), std::nullopt},
      {invite("10.0.0.1"), std::nullopt},
      {invite("10.0.0.1:"), std::nullopt},
      {invite("10.0.0.1:0"), std::nullopt},
      {invite("10.0.0.1:65536"), std::nullopt},
      {invite("10.0.0.1:+80"), std::nullopt},
      {invite("10.0.0.1:80 "), std::nullopt},
      {invite(" 10.0.0.1:80"), std::nullopt},
      {invite("[::1]:80"), std::nullopt},
      // pin and token
      {invite("10.0.0.1:80", std::string(63, 'a')), std::nullopt},
      {invite("10.0.0.1:80", std::string(65, 'a')), std::nullopt},
      {invite("10.0.0.1:80", with_upper(kPin)), std::nullopt},
      {invite("10.0.0.1:80", kPin, with_upper(kToken)), std::nullopt},
      {invite("10.0.0.1:80", kPin, kToken.substr(1)), std::nullopt},
      {invite("10.0.0.1:80", kPin, kToken + "0"), std::nullopt},
      {invite("10.0.0.1:80") + "\r", std::nullopt},
      {invite("10.0.0.1:80") + "\n", std::nullopt},
      {invite("10.0.0.1:80", std::string(63, 'a') + "g"), std::nullopt},
      {"orvix+ai://10.0.0.1:80#" + kPin + kToken, std::nullopt},       // no '.'
      {"orvix+ai://10.0.0.1:80" + kPin + "." + kToken, std::nullopt},  // no '#'
      {"orvix+tls://10.0.0.1:80#" + kPin + "." + kToken, std::nullopt},
      {"ORVIX+AI://10.0.0.1:80#" + kPin + "." + kToken, std::nullopt},
      {"orvix+ai://", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 40));
    const std::optional<agent::Invitation> got = agent::lan::parse(c.text);
    EXPECT_EQ(agent::lan::invitation_address(c.text), c.address);
    ASSERT_EQ(got.has_value(), c.address.has_value());
    if (got) {
      EXPECT_EQ(got->address, *c.address);
      EXPECT_EQ(got->pin, kPin);
      EXPECT_EQ(got->token, kToken);
    }
  }
}

}  // namespace
