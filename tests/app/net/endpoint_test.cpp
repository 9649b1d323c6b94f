// Endpoint forms, the endpoint's start value and the user texts of connection errors.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "app/net/connection_messages.h"
#include "app/net/endpoint.h"
#include "app/net/print_errors.h"

namespace {

using connection::ErrorCode;
using connection::ErrorKind;
using connection::ViewerError;

// Both constants are 64 lowercase hex digits, yet they differ, so the pin and the token in a link
// are never the same text.
const std::string kHex(64, 'a');
const std::string kPin = std::string(63, 'b') + "c";

QString q(const std::string& s) { return QString::fromStdString(s); }

// The refused rows change one part of an accepted form at a time. The neighbouring rows mark the
// limits: a first octet of 223 passes and 224 does not, port 65535 passes and 65536 does not, and
// a relay ID has nine digits, not eight or ten.
TEST(ValidEndpoint, AcceptsExactlyTheFourForms) {
  struct Case {
    std::string text;
    bool valid;
  };
  // The pin comes before the dot and the token after it. The TLS and relay forms need both, while
  // the plain orvix form takes a single 64-digit value and allows it in upper case, which the pin
  // of a TLS link may not be.
  const std::string tail = "#" + kPin + "." + kHex;
  const Case cases[] = {
      {"orvix+tls://10.0.0.1:443" + tail, true},
      {"orvix+tls://10.0.0.0:443" + tail, true},
      {"orvix+tls://223.255.255.255:65535" + tail, true},
      {"orvix+tls://010.0.0.1:443" + tail, false},
      {"orvix+tls://0.1.2.3:443" + tail, false},
      {"orvix+tls://224.0.0.1:443" + tail, false},
      {"orvix+tls://1.2.3.256:443" + tail, false},
      {"orvix+tls://10.0.0.1:65536" + tail, false},
      {"orvix+tls://10.0.0.1:0" + tail, false},
      {"orvix+tls://10.0.0.1:0443" + tail, false},
      {"orvix+tls://10.0.0.1:443#" + std::string(64, 'A') + "." + kHex, false},
      {"orvix://127.0.0.1:65535#" + std::string(64, 'F'), true},
      {"orvix://127.0.0.1:8080#" + kHex, true},
      {"orvix://127.0.0.1:65536#" + kHex, false},
      {"orvix://127.0.0.1:0#" + kHex, false},
      {"orvix://127.0.0.1:080#" + kHex, false},
      {"orvix://127.0.0.2:80#" + kHex, false},
      {"orvix://127.0.0.1:80#" + kHex + "\n", false},
      {"orvix+relay://123456789" + tail, true},
      {"orvix+relay://023456789" + tail, false},
      {"orvix+relay://12345678" + tail, false},
      {"orvix+relay://1234567890" + tail, false},
      {"http://127.0.0.1:8080/path?q=1#token", true},
      {"http://127.0.0.1:8080#t", true},
      {"http://127.0.0.1:8080/path", false},
      {"http://user@127.0.0.1:8080/#t", false},
      {"http://localhost:8080/#t", false},
      {"http://127.0.0.1:0/#t", false},
      {"http://127.0.0.1:080/#t", false},
      {"http://127.0.0.1:65536/#t", false},
      {"https://127.0.0.1:8080/#t", false},
      {"", false},
  };
  // The text is streamed into the failure message because all rows share this one assertion.
  for (const Case& c : cases) EXPECT_EQ(connection::validEndpoint(q(c.text)), c.valid) << c.text;
}

// The environment belongs to the whole process, so the variables are removed after each test that
// uses this fixture; otherwise later tests would see values left over here.
class Environment : public ::testing::Test {
 protected:
  void TearDown() override {
    ::unsetenv("ORVIX_SOCKET");
    ::unsetenv("ORVIX_URL");
    ::unsetenv("ORVIX_LIB");
  }
};

// What counts is whether ORVIX_SOCKET is set, not whether it holds text. The steps build on each
// other: neither variable, then the URL alone, then an empty socket value over the URL, then a
// filled one.
TEST_F(Environment, EndpointPrefersSocketEvenWhenEmpty) {
  ::unsetenv("ORVIX_SOCKET");
  ::unsetenv("ORVIX_URL");
  // A null QString equals an empty one under ==, so this comparison does not tell the two apart.
  EXPECT_EQ(connection::endpointFromEnvironment(), QString());
  ::setenv("ORVIX_URL", "http://127.0.0.1:1/#t", 1);
  EXPECT_EQ(connection::endpointFromEnvironment(), QString("http://127.0.0.1:1/#t"));
  ::setenv("ORVIX_SOCKET", "", 1);
  // ORVIX_URL still holds a usable address here, and the empty socket value hides it instead of
  // falling back to it.
  EXPECT_EQ(connection::endpointFromEnvironment(), QString());
  ::setenv("ORVIX_SOCKET", "orvix://x", 1);
  // The value is handed back as it stands, although it has neither a port nor a token.
  EXPECT_EQ(connection::endpointFromEnvironment(), QString("orvix://x"));
}

// A refusal arrives as text and is turned into an enumerator where the name is known. Unknown and
// empty texts keep the general code decoder_refused with refusal none, so a new reason is still
// reported as a format error.
TEST(ViewerError, DecoderRefusalTexts) {
  struct Case {
    const char* text;
    ErrorCode code;
    decoder::Error refusal;
  };
  // invalid_utf8 is the exception among the named reasons: it has an error code of its own, and
  // its refusal stays none.
  const Case cases[] = {
      {"resync_required", ErrorCode::decoder_refused, decoder::Error::resync_required},
      {"input_too_large", ErrorCode::decoder_refused, decoder::Error::input_too_large},
      {"invalid_control_delta", ErrorCode::decoder_refused, decoder::Error::invalid_control_delta},
      {"invalid_utf8", ErrorCode::invalid_utf8, decoder::Error::none},
      {"", ErrorCode::decoder_refused, decoder::Error::none},
      {"something_new", ErrorCode::decoder_refused, decoder::Error::none},
  };
  for (const Case& c : cases) {
    const ViewerError error = ViewerError::decoderRefusal(c.text);
    EXPECT_EQ(error.kind, ErrorKind::format) << c.text;
    EXPECT_EQ(error.code, c.code) << c.text;
    EXPECT_EQ(error.refusal, c.refusal) << c.text;
  }
  // The original reason remains available as the error's text after the mapping.
  EXPECT_EQ(ViewerError::decoderRefusal("resync_required").text(), "resync_required");
}

// Each row pairs an error with the exact sentence a user sees. For connect_failed the system error
// number picks the sentence, so 110, 60 and 10060 all give the timeout text. Other socket errors,
// such as socket_error with 104, get the general one.
TEST(ConnectionError, MapsEveryKind) {
  struct Case {
    ViewerError error;
    const char* text;
  };
  const char* unreachable = "网络无法到达这台设备。请检查双方网络和共享网卡。";
  const char* timedOut = "连接超时。请检查防火墙和局域网隔离设置。";
  const char* refused = "远端端口拒绝连接。请确认已开始共享，重启后需使用新邀请。";
  const char* noHost = "无法连接共享端，请检查地址、网络和共享状态。";
  // Used for codes without a sentence of their own. The detail of such an error, like the dlopen
  // text in the last row, does not reach the user.
  const char* fallback = "无法读取远端画面，请检查共享状态。";
  const Case cases[] = {
      {ViewerError::state(ErrorCode::bad_password),
       "密码错误、已使用或已过期，请向共享方获取新密码。"},
      {ViewerError::state(ErrorCode::rate_limited), "尝试次数过多，请稍后再试。"},
      {ViewerError::state(ErrorCode::offline),
       "设备未上线或正在被查看，请确认对方已开启 ID 连接。"},
      {ViewerError::state(ErrorCode::invalid_protocol), "对方未提供 Velmora 远程桌面服务。"},
      {ViewerError::state(ErrorCode::invalid_endpoint), "连接地址无效，请复制完整的共享链接。"},
      {ViewerError::state(ErrorCode::tls_mismatch),
       "服务器证书指纹不匹配，已阻止连接。请向共享方核对链接。"},
      {ViewerError::state(ErrorCode::unauthorized), "共享授权已失效或被拒绝，请获取新的链接。"},
      {ViewerError::state(ErrorCode::busy), "共享端的查看名额已满，请稍后重试。"},
      {ViewerError::state(ErrorCode::unavailable), "远端窗口暂时不可用，正在重试。"},
      {ViewerError::state(ErrorCode::capture_failed),
       "远端窗口无法采集，请检查窗口状态和录屏权限。"},
      {ViewerError::state(ErrorCode::window_changed), "共享窗口已变化，请让共享方重新选择窗口。"},
      {ViewerError::state(ErrorCode::closed), fallback},
      {ViewerError::state(ErrorCode::read_only), fallback},
      {ViewerError::timeout(), "连接超时，请检查网络和远端共享状态。"},
      {ViewerError::tls(), "安全连接失败，请检查共享链接及远端证书。"},
      {ViewerError::socket(ErrorCode::connect_failed, 101), unreachable},
      {ViewerError::socket(ErrorCode::connect_failed, 113), unreachable},
      {ViewerError::socket(ErrorCode::connect_failed, 10065), unreachable},
      {ViewerError::socket(ErrorCode::connect_failed, 51), unreachable},
      {ViewerError::socket(ErrorCode::connect_failed, 110), timedOut},
      {ViewerError::socket(ErrorCode::connect_failed, 60), timedOut},
      {ViewerError::socket(ErrorCode::connect_failed, 10060), timedOut},
      {ViewerError::socket(ErrorCode::connect_failed, 111), refused},
      {ViewerError::socket(ErrorCode::connect_failed, 61), refused},
      {ViewerError::socket(ErrorCode::connect_failed, 10061), refused},
      {ViewerError::socket(ErrorCode::session_closed), noHost},
      {ViewerError::socket(ErrorCode::socket_error, 104), noHost},
      {ViewerError::http(ErrorCode::http_status, 302), noHost},
      {ViewerError::decoderRefusal("resync_required"), "画面数据异常，正在请求完整画面。"},
      {ViewerError::other(ErrorCode::library_unavailable, "dlopen failed"), fallback},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(connection::connectionError(c.error), QString::fromUtf8(c.text)) << c.error.text();
  }
}

}  // namespace
