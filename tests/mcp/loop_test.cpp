// The request loop line by line (handle_line) and over a whole input (serve), with an agent
// whose connection is already gone: nothing here needs the host.
#include <sys/mman.h>
#include <unistd.h>

#include <csignal>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "agent/agent.h"
#include "net/buffered_reader.h"
#include "tools/mcp/serve.h"

namespace {

// Checks the MCP request loop on two levels by comparing complete response text. The Loop tests
// pass lines to mcp::handle_line through run, which keeps one mcp::Session across its steps, so
// the order of the steps is part of what is tested. The Serve tests give a whole input to
// mcp::serve and compare the bytes it wrote to a descriptor with the status it returned. The
// agents sit on GoneChannel, so a tool that needs the peer fails while ping, initialize and the
// tool list still answer. Expected strings have their keys in alphabetical order because the
// comparison is textual.
const std::string kToken(64, 'a');

// A stream whose peer has gone: reads end, writes fail.
class GoneChannel : public net::Channel {
 public:
  // Zero bytes with a successful result means end of stream, which differs from a read error.
  net::Result<std::size_t> read(std::span<std::uint8_t>) override { return std::size_t{0}; }
  // The text "peer gone" comes back in ToolRequestsAfterInitialization as the content of the first
  // failed remote_observe, so changing it here breaks that test.
  net::Status write_all(std::span<const std::uint8_t>) override {
    return net::IoError{net::ErrorKind::broken_pipe, "peer gone"};
  }
  net::Status flush() override { return {}; }
};

// Gives a new agent with its own channel on each call. An agent remembers that its connection
// failed (the second remote_observe reports "session closed"), so sharing one between tests would
// make them depend on their order.
agent::Agent gone_agent() {
  return agent::Agent::with_channel(std::make_unique<GoneChannel>(), kToken);
}

// The id is null because no id can be taken from text that does not parse.
std::string parse_error() {
  return R"({"error":{"code":-32700,"message":"Parse error"},"id":null,"jsonrpc":"2.0"})";
}
// The id is null here too, even if the message carried a usable one:
// {"jsonrpc":"1.0","id":1,"method":"ping"} is answered with "id":null, not 1.
std::string invalid() {
  return R"({"error":{"code":-32600,"message":"Invalid request"},"id":null,"jsonrpc":"2.0"})";
}
// The id is raw JSON pasted into the response, so a string id must bring its own quotes: "\"n\""
// gives "id":"n".
std::string not_initialized(const std::string& id) {
  return R"({"error":{"code":-32002,"message":"Not initialized"},"id":)" + id +
         R"(,"jsonrpc":"2.0"})";
}
std::string not_found(const std::string& id) {
  return R"({"error":{"code":-32601,"message":"Method not found"},"id":)" + id +
         R"(,"jsonrpc":"2.0"})";
}
std::string pong(const std::string& id) {
  return R"({"id":)" + id + R"(,"jsonrpc":"2.0","result":{}})";
}
// Unlike the id, the version is placed between quotes here, so callers pass it bare.
std::string initialized_with(const std::string& id, const std::string& version) {
  return R"({"id":)" + id +
         R"(,"jsonrpc":"2.0","result":{"capabilities":{"tools":{"listChanged":false}},)"
         R"("protocolVersion":")" +
         version + R"(","serverInfo":{"name":"Velmora Remote","version":"0.4.0"}}})";
}
// Builds one line with its line feed. The id is pasted in as raw JSON, which lets tests send ids
// such as 1.5 or {}; the method goes between quotes unescaped, so it must not contain a quote or
// backslash.
std::string request(const std::string& id, const std::string& method) {
  return R"({"jsonrpc":"2.0","id":)" + id + R"(,"method":")" + method + "\"}\n";
}
// Leaving the id out is what makes this a notification. An "id":null is something else: it is
// refused as an invalid request and answered.
std::string notification(const std::string& method) {
  return R"({"jsonrpc":"2.0","method":")" + method + "\"}\n";
}

struct Step {
  std::string line;
  std::string response;  // empty: no response
};

// Feeds the steps to one session in order, so a state change made by one step is seen by the next.
// A failed expectation is recorded and the remaining steps still run, which means one wrong
// transition can show up as several failures.
void run(mcp::Session& session, const std::vector<Step>& steps) {
  for (const Step& step : steps) {
    const std::optional<std::string> got = mcp::handle_line(session, step.line);
    if (step.response.empty()) {
      EXPECT_FALSE(got.has_value()) << step.line << " answered " << got.value_or("");
    } else {
      EXPECT_EQ(got.value_or("<none>"), step.response) << step.line;
    }
  }
}

// A session that has been through initialize and the notification.
struct ReadySession {
  // Must stay above session: members are initialised in declaration order, and session is built
  // from this agent.
  agent::Agent agent = gone_agent();
  mcp::Session session{agent};
  ReadySession() {
    // The request has no params, so the server answers with its default version. The notification
    // is needed as well, since initialize alone leaves the tools refused with -32002.
    run(session, {{request("0", "initialize"), initialized_with("0", "2025-11-25")},
                  {notification("notifications/initialized"), ""}});
  }
};

TEST(Loop, InitializeStatesInOrder) {
  agent::Agent agent = gone_agent();
  mcp::Session session(agent);
  // The same method gets different answers as the state moves on. tools/list gives -32002 before
  // and after initialize until the notification arrives, and initialize itself turns into an
  // unknown method (-32601) once the session is ready. An unknown method is reported as -32002
  // while waiting and as -32601 afterwards. Sending notifications/initialized with an id makes it
  // a request, which is refused in both states.
  run(session,
      {
          // Waiting: only ping and initialize.
          {request("1", "ping"), pong("1")},
          {request("2", "tools/list"), not_initialized("2")},
          {request("3", "tools/call"), not_initialized("3")},
          {notification("notifications/initialized"), ""},  // too early: ignored
          {request("4", "tools/list"), not_initialized("4")},
          {request("\"n\"", "notifications/initialized"), not_initialized("\"n\"")},
          {R"({"jsonrpc":"2.0","id":5,"method":"initialize","params":{"protocolVersion":"2025-03-26"}})"
           "\n",
           initialized_with("5", "2025-03-26")},
          // Answered: a second initialize and the tools still wait for the notification.
          {request("6", "initialize"), not_initialized("6")},
          {request("7", "tools/list"), not_initialized("7")},
          {request("8", "ping"), pong("8")},
          {request("9", "no/such"), not_initialized("9")},
          {notification("notifications/initialized"), ""},
          // Ready.
          {request("10", "initialize"), not_found("10")},
          {request("11", "notifications/initialized"), not_found("11")},
          {request("12", "no/such"), not_found("12")},
          {request("13", "Ping"), not_found("13")},
          {request("14", "tools/List"), not_found("14")},
          {notification("no/such"), ""},
          {notification("ping"), ""},
          {request("15", "ping"), pong("15")},
      });
  EXPECT_TRUE(session.initialized);
}

TEST(Loop, ProtocolVersionChoice) {
  // A version the server knows is echoed; anything else, including a wrong type or a missing
  // member, falls back to 2025-11-25 instead of giving an error. The match is exact: "2025-03-26 "
  // with its trailing space falls back.
  const struct {
    std::string params;
    std::string answer;
  } cases[] = {
      {"", "2025-11-25"},
      {R"(,"params":null)", "2025-11-25"},
      {R"(,"params":{"protocolVersion":"2024-11-05"})", "2024-11-05"},
      {R"(,"params":{"protocolVersion":"2025-03-26"})", "2025-03-26"},
      {R"(,"params":{"protocolVersion":"2025-06-18"})", "2025-06-18"},
      {R"(,"params":{"protocolVersion":"2025-11-25"})", "2025-11-25"},
      {R"(,"params":{"protocolVersion":"2024-10-07"})", "2025-11-25"},
      {R"(,"params":{"protocolVersion":"2025-03-26 "})", "2025-11-25"},
      {R"(,"params":{"protocolVersion":20250326})", "2025-11-25"},
      {R"(,"params":{"clientInfo":{"name":"x","version":"1"}})", "2025-11-25"},
      {R"(,"params":["2025-03-26"])", "2025-11-25"},
      {R"(,"params":"2025-03-26")", "2025-11-25"},
  };
  // A new session is needed per case because a second initialize on the same session is refused.
  for (const auto& c : cases) {
    agent::Agent agent = gone_agent();
    mcp::Session session(agent);
    // The params fragment brings its own leading comma, so an empty string leaves the member out
    // altogether.
    run(session, {{R"({"jsonrpc":"2.0","id":1,"method":"initialize")" + c.params + "}\n",
                   initialized_with("1", c.answer)}});
  }
}

TEST(Loop, IdsAreEchoedExactlyOrRefused) {
  ReadySession ready;
  const struct {
    std::string id;
    std::string echoed;  // empty: invalid
  } cases[] = {
      {"7", "7"},
      {"-7", "-7"},
      {"0", "0"},
      {"18446744073709551615", "18446744073709551615"},
      {"-9223372036854775808", "-9223372036854775808"},
      {"\"abc\"", "\"abc\""},
      {"\"\"", "\"\""},
      {R"("tab\tnl\nq\"\u0001\u00e9")", "\"tab\\tnl\\nq\\\"\\u0001\xC3\xA9\""},
      {"\"\xE6\x97\xA5\"", "\"\xE6\x97\xA5\""},
      {"null", ""},
      {"1.5", ""},
      {"1.0", ""},
      {"1e3", ""},
      {"-0", "0"},
      {" -0\t", "0"},
      {"-0.0", ""},
      {"-0e0", ""},
      {"-1e-400", ""},
      {"18446744073709551616", ""},
      {"-9223372036854775809", ""},
      {"true", ""},
      {"false", ""},
      {"[1]", ""},
      {"{}", ""},
  };
  for (const auto& c : cases) {
    // Each id is tried with a known and an unknown method. A bad id with no/such must give -32600
    // and not -32601, which shows that the message is validated before the method is looked up.
    run(ready.session,
        {{request(c.id, "ping"), c.echoed.empty() ? invalid() : pong(c.echoed)},
         {request(c.id, "no/such"), c.echoed.empty() ? invalid() : not_found(c.echoed)}});
  }
}

TEST(Loop, UnparsableAndInvalidMessages) {
  ReadySession ready;
  // The limit is 128 nested levels. With 129 the text counts as unparsable (-32700); with 128 it
  // parses and is then refused as a message because it is an array (-32600), so the two codes pin
  // down the exact limit.
  std::string deep_array(129, '[');
  deep_array += std::string(129, ']') + "\n";
  std::string deepest_allowed(128, '[');
  deepest_allowed += std::string(128, ']') + "\n";
  // Text that is not exactly one JSON value gives -32700, and a JSON value that is not a proper
  // message gives -32600. The cut at 20 characters leaves {"jsonrpc":"2.0","id with the key
  // unfinished. Of duplicate keys the last one counts, so "jsonrpc":"1.0" followed by "2.0" is
  // accepted. Taking size() - 1 characters removes the line feed; the last step shows that
  // handle_line itself does not need one.
  run(ready.session,
      {
          {"\n", parse_error()},
          {" \t\r\n", parse_error()},
          {"\r\n", parse_error()},
          {request("1", "ping").substr(0, 20) + "\n", parse_error()},
          {R"({"jsonrpc":"2.0","id":1,"method":"ping"}{"jsonrpc":"2.0","id":2,"method":"ping"})"
           "\n",
           parse_error()},
          {R"({"jsonrpc":"2.0","id":1,"method":"ping"} x)"
           "\n",
           parse_error()},
          {R"({'jsonrpc':'2.0'})"
           "\n",
           parse_error()},
          {R"({"jsonrpc":"2.0","id":1,"method":"ping",})"
           "\n",
           parse_error()},
          {deep_array, parse_error()},
          {deepest_allowed, invalid()},
          // A batch is not a message.
          {"[" + request("1", "ping").substr(0, request("1", "ping").size() - 1) + "]\n",
           invalid()},
          {"[]\n", invalid()},
          {"\"ping\"\n", invalid()},
          {"42\n", invalid()},
          {R"({"id":1,"method":"ping"})"
           "\n",
           invalid()},
          {R"({"jsonrpc":"1.0","id":1,"method":"ping"})"
           "\n",
           invalid()},
          {R"({"jsonrpc":2.0,"id":1,"method":"ping"})"
           "\n",
           invalid()},
          {R"({"jsonrpc":"2.0","id":1})"
           "\n",
           invalid()},
          {R"({"jsonrpc":"2.0","id":1,"method":null})"
           "\n",
           invalid()},
          // Notifications are validated first, so invalid ones are answered.
          {R"({"method":"notifications/initialized"})"
           "\n",
           invalid()},
          {R"({"jsonrpc":"2.0","method":7})"
           "\n",
           invalid()},
          {R"({"jsonrpc":"2.0","method":"ping","id":null})"
           "\n",
           invalid()},
          // Accepted forms.
          {request("2", "ping").substr(0, request("2", "ping").size() - 1) + "\r\n", pong("2")},
          {" \t" + request("3", "ping").substr(0, request("3", "ping").size() - 1) + " \r\n\n",
           pong("3")},
          {R"({"jsonrpc":"1.0","jsonrpc":"2.0","id":4,"method":"x","method":"ping"})"
           "\n",
           pong("4")},
          {R"({"extra":[1,{"a":null}],"jsonrpc":"2.0","id":5,"method":"ping","params":[1,2]})"
           "\n",
           pong("5")},
          {request("6", "ping").substr(0, request("6", "ping").size() - 1), pong("6")},
      });
}

// The tool calls below share one agent and must keep their order. The first remote_observe runs
// into the dead channel and reports its message, the second finds the session already closed, and
// remote_release still succeeds because it needs no peer.
TEST(Loop, ToolRequestsAfterInitialization) {
  ReadySession ready;
  const std::optional<std::string> listed =
      mcp::handle_line(ready.session, request("1", "tools/list"));
  ASSERT_TRUE(listed.has_value());
  // With a start position of 0, rfind tests the beginning of the string only, so the long tool
  // descriptions need not be repeated here.
  EXPECT_EQ(
      listed->rfind(
          R"({"id":1,"jsonrpc":"2.0","result":{"tools":[{"description":"Read the selected)", 0),
      0u);

  // A tool failure is a result, never a JSON-RPC error; the loop goes on.
  run(ready.session,
      {
          {R"({"jsonrpc":"2.0","id":2,"method":"tools/call","params":{"name":"remote_observe"}})"
           "\n",
           R"({"id":2,"jsonrpc":"2.0","result":{"content":[{"text":"peer gone","type":"text"}],"isError":true}})"},
          {R"({"jsonrpc":"2.0","id":3,"method":"tools/call","params":{"name":"remote_observe"}})"
           "\n",
           R"({"id":3,"jsonrpc":"2.0","result":{"content":[{"text":"session closed","type":"text"}],"isError":true}})"},
          {R"({"jsonrpc":"2.0","id":4,"method":"tools/call"})"
           "\n",
           R"({"id":4,"jsonrpc":"2.0","result":{"content":[{"text":"unknown tool or invalid arguments","type":"text"}],"isError":true}})"},
          {R"({"jsonrpc":"2.0","id":5,"method":"tools/call","params":{"name":"remote_release"}})"
           "\n",
           R"({"id":5,"jsonrpc":"2.0","result":{"content":[{"text":"{\"observe_required\":true,\"ok\":true}","type":"text"}],"structuredContent":{"observe_required":true,"ok":true}}})"},
          {request("6", "ping"), pong("6")},
      });
}

// Output written by serve(), read back from an in-memory file.
struct Served {
  net::Status status;
  std::string output;
};

// Runs serve over the complete input with a new agent and returns its status together with the
// bytes it wrote. No session state carries over from one call to the next.
Served serve_input(std::string input) {
  // An anonymous memory file leaves nothing to delete and, unlike a pipe, does not block the
  // writer when nobody reads at the same time.
  const int fd = ::memfd_create("mcp-out", MFD_CLOEXEC);
  EXPECT_GE(fd, 0);
  net::MemorySource source(std::move(input));
  net::BufferedReader reader(source);
  Served served{mcp::serve(gone_agent(), reader, fd), {}};
  // The writes moved the file offset forward, so the current offset is the number of bytes
  // written.
  const off_t size = ::lseek(fd, 0, SEEK_CUR);
  served.output.resize(static_cast<std::size_t>(size));
  // Reads from offset 0 without moving the file position. Comparing with size also catches a short
  // read, and empty output passes as 0 bytes read.
  EXPECT_EQ(::pread(fd, served.output.data(), served.output.size(), 0), size);
  ::close(fd);
  return served;
}

// Two input lines but one response, as the notification is not answered. The line feed in
// kInitAnswer is added here because handle_line returns its response without one.
const std::string kInit = request("1", "initialize") + notification("notifications/initialized");
const std::string kInitAnswer = initialized_with("1", "2025-11-25") + "\n";

TEST(Serve, AnswersEachRequestOnItsOwnLineUntilTheInputEnds) {
  const Served s = serve_input(kInit + "\n" + request("2", "ping") + notification("x") +
                               request("\"z\"", "no/such"));
  EXPECT_TRUE(s.status.ok());
  // The blank line is answered with a parse error and the loop goes on; the notification x leaves
  // no line at all.
  EXPECT_EQ(s.output,
            kInitAnswer + parse_error() + "\n" + pong("2") + "\n" + not_found("\"z\"") + "\n");
}

TEST(Serve, EmptyInputEndsQuietly) {
  const Served s = serve_input("");
  EXPECT_TRUE(s.status.ok());
  EXPECT_EQ(s.output, "");
}

TEST(Serve, LineLimitCountsTheLineFeed) {
  std::string line = request("2", "ping");
  line.pop_back();
  // Fills the body with spaces up to kMaxRequestLine - 1 so that the line feed brings it to
  // exactly the limit. Trailing spaces are JSON whitespace, so the request stays valid.
  line.append(mcp::kMaxRequestLine - 1 - line.size(), ' ');
  line.push_back('\n');
  ASSERT_EQ(line.size(), mcp::kMaxRequestLine);

  // The second request shows that reading continues at the right place after a line of maximum
  // length.
  const Served exact = serve_input(line + request("3", "ping"));
  EXPECT_TRUE(exact.status.ok());
  EXPECT_EQ(exact.output, pong("2") + "\n" + pong("3") + "\n");

  std::string over = line;
  // The space goes in before the line feed, making a terminated line of kMaxRequestLine + 1 bytes.
  over.insert(over.size() - 1, " ");
  const Served s = serve_input(request("1", "ping") + over + request("3", "ping"));
  ASSERT_FALSE(s.status.ok());
  EXPECT_EQ(s.status.error().kind, net::ErrorKind::other);
  EXPECT_EQ(s.status.error().message, "incomplete or oversized MCP request");
  // The request before the long line was answered and the one after it was not: the loop stops
  // there instead of skipping the line.
  EXPECT_EQ(s.output, pong("1") + "\n");
}

TEST(Serve, InputEndingInsideALineFails) {
  // The last line is complete JSON and lacks just its line feed. handle_line would accept it, so
  // the refusal comes from serve, which does not act on a line that may have been cut short.
  const Served s =
      serve_input(request("1", "ping") + R"({"jsonrpc":"2.0","id":2,"method":"ping"})");
  ASSERT_FALSE(s.status.ok());
  EXPECT_EQ(s.status.error().message, "incomplete or oversized MCP request");
  EXPECT_EQ(s.output, pong("1") + "\n");
}

TEST(Serve, InvalidUtf8Fails) {
  // Three kinds of bad UTF-8: a lead byte without its continuation byte, a byte that UTF-8 does
  // not use, and an encoded surrogate (U+D800).
  for (const std::string& bad :
       {std::string("\"\xC3\x28\""), std::string("\"\xFF\""), std::string("\"\xED\xA0\x80\"")}) {
    // The bad bytes sit inside a string id, so the line is well formed apart from its encoding. It
    // ends the loop with a status and gets no parse error response.
    const Served s = serve_input(request("1", "ping") + R"({"jsonrpc":"2.0","id":)" + bad +
                                 R"(,"method":"ping"})" + "\n" + request("3", "ping"));
    ASSERT_FALSE(s.status.ok());
    EXPECT_EQ(s.status.error().kind, net::ErrorKind::invalid_data);
    EXPECT_EQ(s.status.error().message, "stream did not contain valid UTF-8");
    EXPECT_EQ(s.output, pong("1") + "\n");
  }
}

TEST(Serve, WriteFailureStops) {
  // With the read end closed, a write to the pipe fails with EPIPE. SIGPIPE has to be ignored
  // first, because its default action would end the whole test process before serve could return.
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  ::close(fds[0]);
  ::signal(SIGPIPE, SIG_IGN);
  net::MemorySource source(request("1", "ping") + request("2", "ping"));
  net::BufferedReader reader(source);
  const net::Status status = mcp::serve(gone_agent(), reader, fds[1]);
  ::close(fds[1]);
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error().kind, net::ErrorKind::broken_pipe);
}

}  // namespace
