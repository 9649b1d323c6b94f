// The session loop: line handling ("quit", carriage returns, non-JSON, long lines), one
// flushed compact line per reply, and how failures end it.
#include "tools/cli/session.h"

#include <gtest/gtest.h>

#include "host_fixture.h"
#include "tools/cli/line_sink.h"
#include "tools/cli/request_lines.h"

namespace cli_test {
namespace {

using nlohmann::json;

struct Served {
  net::Status status;
  std::vector<json> requests;  // what reached the dispatcher
  std::string out;
  int oversized = 0;  // calls of the oversized-line hook
};

// Runs the loop over `input` with a dispatcher that answers {"ok":true,"seen":request},
// or fails on the request {"fail":true}.
Served serve(const std::string& input) {
  Served served;
  net::MemorySource source(input);
  cli::StringSink sink;
  served.status = cli::session(
      source,
      [&served](json request) -> net::Result<json> {
        served.requests.push_back(request);
        if (request == json{{"value", "fail"}}) return net::IoError::other("boom");
        return json{{"seen", std::move(request)}, {"ok", true}};
      },
      sink, [&served] { ++served.oversized; });
  served.out = sink.text;
  return served;
}

TEST(CliSession, LinesBecomeRequests) {
  const struct {
    const char* name;
    std::string input;
    std::vector<json> requests;
  } cases[] = {
      {"CRLF line", "{\"op\":\"a\"}\r\n", {json{{"op", "a"}}}},
      {"only one carriage return is dropped", "quit\r\r\n", {nullptr}},
      {"empty line", "\n", {nullptr}},
      {"empty CRLF line", "\r\n", {nullptr}},
      {"not JSON", "observe\n", {nullptr}},
      {"two values", "{} {}\n", {nullptr}},
      {"quit and a space", "quit \n", {nullptr}},
      {"QUIT", "QUIT\n", {nullptr}},
      {"last line without a line feed", "{\"op\":\"b\"}", {json{{"op", "b"}}}},
      {"nested too deep", std::string(200, '[') + std::string(200, ']') + "\n", {nullptr}},
      {"quit ends it", "1\nquit\n2\n", {1}},
      {"quit with CRLF ends it", "quit\r\n2\n", {}},
      {"empty input", "", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Served s = serve(c.input);
    EXPECT_TRUE(s.status.ok());
    EXPECT_EQ(s.requests, c.requests);
    std::string expected;
    for (const json& r : c.requests) expected += cli::reply_line(json{{"ok", true}, {"seen", r}});
    EXPECT_EQ(s.out, expected);
  }
}

TEST(CliSession, RepliesAreCompactSortedLines) {
  const Served s = serve("{ \"value\" : 1 , \"region\" : [ 1.5 , true ] }\n");
  EXPECT_EQ(s.out, "{\"ok\":true,\"seen\":{\"region\":[1.5,true],\"value\":1}}\n");
}

// A line of exactly `size` bytes (CR and line feed not counted) holding one request whose
// "value" is a long text of non-ASCII characters and a final escaped "é": `size` - 25 bytes.
std::string line_of(std::size_t size) {
  const std::string open = "{\"op\":\"x\",\"value\":\"";
  const std::string close = "\\u00e9\"}";
  std::string line = open;
  const std::size_t fill = size - open.size() - close.size();
  line.reserve(size + 2);
  for (std::size_t i = 0; i + 2 <= fill; i += 2) line += "\xC3\xA9";
  if (fill % 2 == 1) line += 'x';
  return line + close;
}

TEST(CliSession, LinesAboveTheLimitAreRefusedAndTheSessionGoesOn) {
  const std::string at_limit = line_of(cli::kMaxLineBytes);
  const std::string above = line_of(cli::kMaxLineBytes + 1);
  const std::string far_above = std::string(40u << 20, ' ') + "1";
  const Served s = serve(at_limit + "\n" + at_limit + "\r\n" + above + "\n" + far_above +
                         "\n{\"op\":\"a\"}\n" + above);
  ASSERT_TRUE(s.status.ok()) << s.status.error().message;
  ASSERT_EQ(s.requests.size(), 3u);
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(s.requests[i]["value"].get_ref<const std::string&>().size(), cli::kMaxLineBytes - 25);
  }
  EXPECT_EQ(s.requests[2], json({{"op", "a"}}));
  EXPECT_EQ(s.oversized, 3);
  const std::string refused = "{\"error\":\"invalid_command\",\"ok\":false}\n";
  const std::size_t first = s.out.find(refused);
  ASSERT_NE(first, std::string::npos);
  EXPECT_EQ(
      s.out.substr(first),
      refused + refused + cli::reply_line(json{{"ok", true}, {"seen", s.requests[2]}}) + refused);
}

TEST(CliSession, RequestsKeepWhatTheOpsRead) {
  std::string many_keys = "{\"op\":\"list_windows\"";
  for (int i = 0; i < 100000; ++i) many_keys += ",\"k" + std::to_string(i) + "\":[1,2]";
  std::string long_array = "{\"op\":\"x\",\"region\":[";
  for (int i = 0; i < 100000; ++i) long_array += std::to_string(i) + ",";
  long_array += "0]}";
  const Served s =
      serve(many_keys + "}\n" + long_array + "\n" +
            R"({"expect":{"name":"a","region":[1,[2,{"x":3}],{"y":4}],"z":{"w":1}}})" + "\n");
  ASSERT_EQ(s.requests.size(), 3u);
  EXPECT_EQ(s.requests[0], json::parse(R"({"op":"list_windows","k0":0,"k1":0,"k2":0})"));
  EXPECT_EQ(s.requests[1], json::parse(R"({"op":"x","region":[0,1,2,3,4]})"));
  EXPECT_EQ(s.requests[2], json::parse(R"({"expect":{"name":"a","region":[1,[],{}],"z":0}})"));
}

TEST(CliSession, AFailureEndsItAfterTheRepliesSoFar) {
  const Served s = serve("1\n{\"value\":\"fail\"}\n2\n");
  ASSERT_FALSE(s.status.ok());
  EXPECT_EQ(s.status.error().message, "boom");
  EXPECT_EQ(s.requests.size(), 2u);
  EXPECT_EQ(s.out, cli::reply_line(json{{"ok", true}, {"seen", 1}}));
}

TEST(CliSession, InvalidUtf8IsAReadFailure) {
  const Served s = serve("1\n\"\xff\"\n2\n");
  ASSERT_FALSE(s.status.ok());
  EXPECT_EQ(s.status.error().kind, net::ErrorKind::invalid_data);
  EXPECT_EQ(s.requests.size(), 1u);
}

TEST(CliSession, CharactersCutBetweenReadsAreWhole) {
  // A source that hands out one byte per read cuts every character.
  struct Trickle : net::ByteSource {
    explicit Trickle(std::string t) : text(std::move(t)) {}
    net::Result<std::size_t> read(std::span<std::uint8_t> buf) override {
      if (at == text.size()) return std::size_t{0};
      buf[0] = static_cast<std::uint8_t>(text[at++]);
      return std::size_t{1};
    }
    std::string text;
    std::size_t at = 0;
  };
  const std::string good = "{\"value\":\"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\"}\n";
  for (const std::string& bad :
       {std::string("\"\xC3\"\n"), std::string("\"\xE2\x82\"\n"), std::string("\"\xF0\x9F\x98\n"),
        std::string("\"\xC3"), std::string("\"\x80\"\n"), std::string("\"\xED\xA0\x80\"\n")}) {
    Trickle source(good + bad + good);
    std::vector<json> seen;
    cli::StringSink sink;
    const net::Status status = cli::session(
        source,
        [&seen](json request) -> net::Result<json> {
          seen.push_back(request);
          return json{{"ok", true}};
        },
        sink);
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error().kind, net::ErrorKind::invalid_data);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0]["value"], "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
  }
}

TEST(CliSession, AWriteFailureEndsIt) {
  struct Broken : cli::LineSink {
    net::Status write_line(std::string_view) override { return net::IoError::other("gone"); }
  } sink;
  net::MemorySource source("1\n2\n");
  int served = 0;
  const net::Status status = cli::session(
      source,
      [&](json) -> net::Result<json> {
        return json{{"ok", ++served > 0}};
      },
      sink);
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error().message, "gone");
  EXPECT_EQ(served, 1);
}

TEST(CliSession, OneTargetSessionServesTheAgent) {
  std::unique_ptr<standin::AiHost> host = start_host();
  agent::Agent agent = connect(*host);
  net::MemorySource source(
      "{\"op\":\"observe\",\"controls_only\":true}\r\n"
      "{\"op\":\"invoke\",\"frame\":\"nope\",\"id\":\"submit\"}\n"
      "quit\n");
  cli::StringSink sink;
  ASSERT_TRUE(cli::session(source, agent, sink).ok());
  const std::size_t lf = sink.text.find('\n');
  ASSERT_NE(lf, std::string::npos);
  EXPECT_TRUE(parse(sink.text.substr(0, lf)).value("ok", false));
  EXPECT_EQ(sink.text.substr(lf + 1), "{\"error\":\"expired_frame\",\"ok\":false}\n");
}

}  // namespace
}  // namespace cli_test
