// The request rules the host enforces, checked without any network.
#include <gtest/gtest.h>

#include <string>

#include "host/clip_rule.h"
#include "host/json_shape.h"
#include "host/viewer_requests.h"

namespace {

using host::requests::FrameContext;

// A secure connection that has just received frame seq of 640 by 360, so x may go up to 639 and y
// up to 359. Control, sound and following are not set here; a test that needs them grants them
// itself.
FrameContext tls_after_frame(std::uint64_t seq) {
  FrameContext c;
  c.secure = true;
  c.has_frame = true;
  c.last_seq = seq;
  c.width = 640;
  c.height = 360;
  return c;
}

TEST(ShareHostRules, CompactObjectKeysSeeOrderWhiteSpaceAndRepeats) {
  // The result lists the outer keys in their order. The a inside base is left out, and the quoted
  // y inside a string value is not mistaken for a key.
  EXPECT_EQ(host::compact_object_keys(R"({"op":"live","base":{"a":1},"t":"x, \"y\": z"})"),
            (std::vector<std::string>{"op", "base", "t"}));
  // In turn: a space after a colon, a space at the end, a repeated key, a repeated key one level
  // down, a second object, an array instead of an object, and empty text.
  for (const char* bad : {R"({"op": "live"})", R"({"op":"live"} )", R"({"a":1,"a":2})",
                          R"({"a":{"b":1,"b":2}})", R"({"a":1}{})", R"(["a"])", ""}) {
    EXPECT_FALSE(host::compact_object_keys(bad).has_value()) << bad;
  }
}

TEST(ShareHostRules, FrameRequestKeysComeInOrderUnderTheirConditions) {
  FrameContext granted = tls_after_frame(4);
  granted.control = granted.sound = granted.follow = true;
  FrameContext plain;  // loopback, before any frame
  // The same frame as granted but without rights, so a refusal under it comes from the missing
  // permission and not from a missing frame.
  FrameContext no_rights = tls_after_frame(4);

  struct Case {
    const char* line;
    const FrameContext* context;
    bool ok;
  };
  // The large numbers are chosen to look valid if cut to a smaller type: 18446744073709551617 is
  // 2^64 + 1 and would become a click count of 1, and 4294967300 is 2^32 + 4 and would become
  // usage 4. They have to be refused, not wrapped.
  const Case cases[] = {
      {R"({"op":"live","base":null,"token":"t"})", &plain, true},
      {R"({"op":"live","token":"t","base":null})", &plain, false},  // order
      {R"({"op":"live","base":null})", &plain, false},              // no token
      {R"({"op":"live","base":-0,"token":"t"})", &plain, false},
      {R"({"op":"live","base":4,"sound":"mute","token":"t"})", &plain, false},  // not secure
      {R"({"op":"live","base":null,"sound":"mute","token":"t"})", &granted, false},
      {R"({"op":"live","base":4,"token":"t"})", &granted, false},  // sound owed
      {R"({"op":"live","base":4,"sound":"loud","token":"t"})", &granted, false},
      {R"({"op":"live","base":4,"sound":"delta","input":[{"kind":"move","x":1,"y":2}],"quality":1080,"follow":true,"token":"t"})",
       &granted, true},
      {R"({"op":"live","base":4,"sound":"delta","quality":900,"token":"t"})", &granted, false},
      {R"({"op":"live","base":4,"follow":true,"token":"t"})", &no_rights, false},
      {R"({"op":"live","base":4,"input":[{"kind":"move","x":1,"y":2}],"token":"t"})", &no_rights,
       false},
      {R"({"op":"live","base":3,"sound":"mute","input":[{"kind":"move","x":1,"y":2}],"token":"t"})",
       &granted, false},  // input for an older frame
      {R"({"op":"live","base":4,"sound":"mute","input":[{"x":1,"kind":"move","y":2}],"token":"t"})",
       &granted, false},  // entry keys out of order
      {R"({"op":"live","base":4,"sound":"mute","input":[{"kind":"move","x":640,"y":2}],"token":"t"})",
       &granted, false},  // outside the picture
      {R"({"op":"live","base":4,"sound":"mute","input":[{"kind":"clipRead"},{"kind":"key","key":"a"}],"token":"t"})",
       &granted, false},  // side entry not alone
      {R"({"op":"live","base":4,"sound":"mute","input":[{"kind":"resolution","width":800,"height":600}],"token":"t"})",
       &granted, true},
      {R"({"op":"live","base":4,"sound":"mute","input":[],"token":"t"})", &granted, false},
      // Numbers read in their own type: 2^64 - 1 and 2^63 are not -1 and the least int64.
      {R"({"op":"live","base":4,"sound":"mute","input":[{"kind":"scroll","x":1,"y":2,"dy":18446744073709551615}],"token":"t"})",
       &granted, false},
      {R"({"op":"live","base":4,"sound":"mute","input":[{"kind":"scroll","x":1,"y":2,"dy":9223372036854775808}],"token":"t"})",
       &granted, false},
      {R"({"op":"live","base":4,"sound":"mute","input":[{"kind":"scroll","x":1,"y":2,"dy":-600}],"token":"t"})",
       &granted, true},
      {R"({"op":"live","base":4,"sound":"mute","input":[{"kind":"click","x":1,"y":2,"button":"left","count":18446744073709551617}],"token":"t"})",
       &granted, false},
      {R"({"op":"live","base":4,"sound":"mute","input":[{"kind":"physical","usage":4294967300,"shift":false}],"token":"t"})",
       &granted, false},
      {R"({"op":"live","base":4,"sound":"mute","input":[{"kind":"resolution","width":18446744073709551615,"height":600}],"token":"t"})",
       &granted, false},
  };
  for (const Case& c : cases) {
    // A new request for each case, so nothing parsed from the line before can carry over.
    host::requests::FrameRequest request;
    const std::string problem = host::requests::check_frame(c.line, *c.context, request);
    // check_frame reports by text: an empty string means the request is accepted, anything else
    // says what is wrong with it.
    EXPECT_EQ(problem.empty(), c.ok) << c.line << ": " << problem;
    EXPECT_EQ(problem.find("\"t\""), std::string::npos) << "a problem text quotes the token";
  }

  // The keys and their order are right and the context grants control, so the count of nine
  // entries is what gets this request refused.
  std::string nine = R"({"op":"live","base":4,"sound":"mute","input":[)";
  for (int i = 0; i < 9; ++i) nine += std::string(i ? "," : "") + R"({"kind":"key","key":"a"})";
  host::requests::FrameRequest request;
  EXPECT_FALSE(host::requests::check_frame(nine + R"(],"token":"t"})", granted, request).empty());
}

TEST(ShareHostRules, LaneAndLoginRequestsHaveExactlyTheirKeys) {
  host::requests::LaneRequest lane;
  EXPECT_EQ(
      host::requests::check_lane(
          R"({"op":"input","token":"k","base":7,"input":[{"kind":"click","x":3,"y":4,"button":"left","count":2}]})",
          640, 360, lane),
      "");
  EXPECT_EQ(lane.base, 7u);
  // The others are a clipboard entry, which the lane does not take, an empty list, a scroll of
  // 2^64 - 1 that must not turn into -1, and a base of 2^64, one more than 64 bits can hold.
  for (
      const char* bad :
      {R"({"op":"input","base":7,"token":"k","input":[{"kind":"key","key":"a"}]})",
       R"({"op":"input","token":"k","base":7,"input":[{"kind":"clipRead"}]})",
       R"({"op":"input","token":"k","base":7,"input":[]})",
       R"({"op":"input","token":"k","base":7,"input":[{"kind":"scroll","x":3,"y":4,"dy":18446744073709551615}]})",
       R"({"op":"input","token":"k","base":18446744073709551616,"input":[{"kind":"key","key":"a"}]})"}) {
    EXPECT_NE(host::requests::check_lane(bad, 640, 360, lane), "") << bad;
  }

  std::string password;
  std::string longest;
  // The limit counts code points, not bytes: 128 of these pass although they take 256 bytes, and
  // one more letter below makes 129 and is refused.
  for (int i = 0; i < 128; ++i) longest += "\xC3\xA9";  // 128 code points, 256 bytes
  EXPECT_EQ(
      host::requests::check_login(R"({"op":"login","password":")" + longest + "\"}", password), "");
  EXPECT_EQ(password, longest);
  for (const std::string& bad : {R"({"op":"login","password":")" + longest + "e\"}",
                                 std::string(R"({"op":"login","password":""})"),
                                 std::string(R"({"password":"x","op":"login"})")}) {
    const std::string problem = host::requests::check_login(bad, password);
    EXPECT_NE(problem, "");
    // The problem text must not repeat the password. The first bad line is the one that puts this
    // to the test, as it contains the long password.
    EXPECT_EQ(problem.find(longest), std::string::npos);
  }
}

TEST(ShareHostRules, ClipboardTextThatMayCross) {
  std::string astral;  // 1024 characters of two UTF-16 units and four bytes each
  // 512 code points at four bytes each make 2048 bytes, exactly the most that may cross.
  for (int i = 0; i < 512; ++i) astral += "\xF0\x9F\x98\x80";
  // The size limit is in bytes of UTF-8, so 2048 letters pass and 2049 do not. Share addresses are
  // refused in upper or lower case and in the middle of a sentence, while plain mentions such as
  // orvix-web still pass.
  const struct {
    std::string text;
    bool crosses;
  } cases[] = {
      {"hello", true},
      {std::string(2048, 'a'), true},
      {astral, true},
      {"see orvix-web and web=1#web", true},
      {"", false},
      {std::string(2049, 'a'), false},
      {[] {
         std::string t;
         // Three bytes each, so 700 characters come to 2100 bytes: over the limit although the
         // character count is far below 2048.
         for (int i = 0; i < 700; ++i) t += "\xE4\xB8\xAD";  // 700 characters, 2100 bytes
         return t;
       }(),
       false},
      {std::string("a\0b", 3), false},
      {"\xff\xfe", false},
      {"\xC0\x80", false},  // an overlong NUL
      {"join orvix+tls://10.0.0.2:21118#pin.token", false},
      {"ORVIX+RELAY://123456789#x", false},
      {"Orvix://127.0.0.1:1", false},
      {"orvix+ai://x", false},
      {"orvix+file://x", false},
      {"https://10.0.0.2:21118/#WEB=abc", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(host::crossingClipText(c.text), c.crosses) << c.text.substr(0, 60);
  }
}

}  // namespace
