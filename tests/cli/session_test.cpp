// The session loop: line handling ("quit", carriage returns, non-JSON, long lines), one
// flushed compact line per reply, and how failures end it.
#include "tools/cli/session.h"

#include <gtest/gtest.h>

#include "host_fixture.h"
#include "tools/cli/line_sink.h"

namespace cli_test {
namespace {

using nlohmann::json;

struct Served {
  net::Status status;
  std::vector<json> requests;  // what reached the dispatcher
  std::string out;
  std::size_t left = 0;  // input bytes still buffered afterwards
};

// Runs the loop over `input` with a dispatcher that answers {"ok":true,"seen":request},
// or fails on the request {"fail":true}.
Served serve(const std::string& input) {
  Served served;
  net::MemorySource source(input);
  net::BufferedReader reader(source);
  cli::StringSink sink;
  served.status = cli::session(
      reader,
      [&served](json request) -> net::Result<json> {
        served.requests.push_back(request);
        if (request == json{{"fail", true}}) return net::IoError::other("boom");
        return json{{"seen", std::move(request)}, {"ok", true}};
      },
      sink);
  served.out = sink.text;
  served.left = reader.buffered();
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
  const Served s = serve("{ \"z\" : 1 , \"a\" : [ 1.5 , true ] }\n");
  EXPECT_EQ(s.out, "{\"ok\":true,\"seen\":{\"a\":[1.5,true],\"z\":1}}\n");
}

TEST(CliSession, LinesHaveNoLengthLimit) {
  const std::string big(1 << 20, 'x');
  const Served s = serve("{\"v\":\"" + big + "\"}\n{}\n");
  ASSERT_EQ(s.requests.size(), 2u);
  EXPECT_EQ(s.requests[0]["v"].get<std::string>().size(), big.size());
}

TEST(CliSession, AFailureEndsItAfterTheRepliesSoFar) {
  const Served s = serve("1\n{\"fail\":true}\n2\n");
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

TEST(CliSession, AWriteFailureEndsIt) {
  struct Broken : cli::LineSink {
    net::Status write_line(std::string_view) override { return net::IoError::other("gone"); }
  } sink;
  net::MemorySource source("1\n2\n");
  net::BufferedReader reader(source);
  int served = 0;
  const net::Status status = cli::session(
      reader,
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
  net::BufferedReader reader(source);
  cli::StringSink sink;
  ASSERT_TRUE(cli::session(reader, agent, sink).ok());
  const std::size_t lf = sink.text.find('\n');
  ASSERT_NE(lf, std::string::npos);
  EXPECT_TRUE(parse(sink.text.substr(0, lf)).value("ok", false));
  EXPECT_EQ(sink.text.substr(lf + 1), "{\"error\":\"expired_frame\",\"ok\":false}\n");
}

}  // namespace
}  // namespace cli_test
