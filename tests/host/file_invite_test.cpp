// File invitations and the names a peer may give a file.
#include "host/file_invite.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Pin and secret are 64 characters each. The secret ends in a letter so that a refused case below
// can differ from it by nothing but an upper-case F.
const std::string kPin(64, 'a');
const std::string kSecret = std::string(63, '0') + "f";
const std::string kGood = "orvix+file://192.168.1.20:40123#" + kPin + "." + kSecret;

TEST(FileInvite, ReadsWhatItWrites) {
  const auto invite = host::parseFileInvite(kGood);
  ASSERT_TRUE(invite);
  // The first part of the address is in the highest byte: 192 is C0, 168 is A8, 1 is 01 and 20 is
  // 14.
  EXPECT_EQ(invite->ipv4, 0xC0A80114u);
  EXPECT_EQ(invite->port, 40123);
  EXPECT_EQ(invite->pin, kPin);
  EXPECT_EQ(invite->secret, kSecret);
  // Formatting gives back the very same text, so an invitation has one spelling only. That is why
  // leading zeros are refused below.
  EXPECT_EQ(host::formatFileInvite(*invite), kGood);
}

TEST(FileInvite, RefusesEveryOtherForm) {
  const std::string keys = kPin + "." + kSecret;
  // Each text differs from kGood in one place, so a failure points at one rule. 65536 and 256 are
  // one above the largest port and the largest address part.
  for (const std::string& text : {
           std::string("orvix+tls://192.168.1.20:40123#") + keys,  // another scheme
           "orvix+file://192.168.1.20:40123#" + kPin + "." + std::string(63, '0') + "F",
           "orvix+file://192.168.1.20:40123#" + kPin + kSecret,  // no dot
           "orvix+file://192.168.1.20:40123#" + kPin + "." + kSecret + "0",
           "orvix+file://192.168.1.20#" + keys,    // no port
           "orvix+file://192.168.1.20:0#" + keys,  // port 0
           "orvix+file://192.168.1.20:65536#" + keys,
           "orvix+file://192.168.1.20:040123#" + keys,  // leading zero
           "orvix+file://192.168.01.20:40123#" + keys,
           "orvix+file://192.168.1.256:40123#" + keys,
           "orvix+file://192.168.1:40123#" + keys,
           "orvix+file://0.0.0.0:40123#" + keys,  // every address
           " " + kGood,                           // blank around it
           kGood + "\n",
       }) {
    EXPECT_FALSE(host::parseFileInvite(text)) << text;
  }
}

TEST(FileInvite, ListenAddresses) {
  EXPECT_EQ(host::parseListenIpv4("127.0.0.1"), 0x7F000001u);
  EXPECT_EQ(host::ipv4Text(0x7F000001u), "127.0.0.1");
  // Besides malformed texts, the any-address and the broadcast address are refused, though both
  // are well-formed.
  for (const char* text :
       {"0.0.0.0", "255.255.255.255", "1.2.3", "1.2.3.4.5", "a.b.c.d", "1.2.3.4 ", "", "1..2.3"}) {
    EXPECT_FALSE(host::parseListenIpv4(text)) << text;
  }
}

TEST(FileInvite, NamesAPeerMayGive) {
  // Dots matter only when they are the whole name, so "a..b" and ".hidden" pass. 255 characters
  // pass and 256 below do not.
  for (const std::string& name :
       {std::string("report.pdf"), std::string("年度报告.docx"), std::string("a..b"),
        std::string(".hidden"), std::string(255, 'x'),
        std::string("caf\xc3\xa9 \xc2\xa0\xe2\x80\x94.txt")}) {  // é, no-break space, em dash
    EXPECT_TRUE(host::safeFileName(name)) << name;
  }
  // The length 3 keeps the NUL inside the string, which would otherwise end at it. "\xc0\xaf" is
  // an overlong UTF-8 form of the slash. Some literals are split because a hex escape would take
  // the following b as another digit.
  for (const std::string& name :
       {std::string(), std::string("."), std::string(".."), std::string("../x"), std::string("a/b"),
        std::string("/etc/passwd"), std::string("a\0b", 3), std::string("a\nb"),
        std::string("\xff.txt"), std::string("\xc0\xaf"), std::string(256, 'x'),
        std::string("a\xc2\x85"
                    "b"),  // C1 next line
        std::string("a\xc2\x9b"
                    "b"),  // C1 control sequence introducer
        std::string("invoice\xe2\x80\xae"
                    "fdp.exe"),  // right-to-left override
        std::string("a\xe2\x80\xaa"
                    "b"),  // left-to-right embedding
        std::string("a\xe2\x81\xa7"
                    "b"),  // first strong isolate
        std::string("a\xe2\x80\x8f"
                    "b"),  // right-to-left mark
        std::string("a\xd8\x9c"
                    "b")}) {  // Arabic letter mark
    EXPECT_FALSE(host::safeFileName(name)) << name;
  }
}

}  // namespace
