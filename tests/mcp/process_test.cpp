// The orvix-mcp program itself on pipes, against the synthetic host over real TLS.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base64/base64.h"
#include "child_process.h"
#include "host_session.h"
#include "png/png_reader.h"

namespace {

using mcp_test::ChildProcess;
using mcp_test::parse;
using nlohmann::json;

// Starts the built program as a child process and talks to it through its standard streams, while
// HostSession runs the synthetic host inside the test. A test writes the invitation line first,
// then requests, and takes the responses with result_of in the order in which the requests were
// sent. After closing the input it waits for the exit status and checks what is left on both
// output streams. The host object supplies the pin, token and picture to compare with, and it can
// be told to drop the connection.
const std::string kProgram = ORVIX_MCP_BINARY;

// The params are pasted in as raw JSON, and an empty string leaves the member out: request(1,
// "ping") gives {"jsonrpc":"2.0","id":1,"method":"ping"} and a line feed.
std::string request(int id, const std::string& method, const std::string& params = "") {
  return R"({"jsonrpc":"2.0","id":)" + std::to_string(id) + R"(,"method":")" + method + "\"" +
         (params.empty() ? "" : ",\"params\":" + params) + "}\n";
}

// The arguments follow the same rule one level down, so tool_call(2, "remote_observe") sends
// params of {"name":"remote_observe"} with no arguments member.
std::string tool_call(int id, const std::string& name, const std::string& arguments = "") {
  return request(id, "tools/call",
                 R"({"name":")" + name + "\"" +
                     (arguments.empty() ? "" : ",\"arguments\":" + arguments) + "}");
}

// Two lines that produce one response, with id 1, which must be read before later ones. The
// version is deliberately not the server's default, so an echo can be told from a fallback.
const std::string kHandshake = request(1, "initialize", R"({"protocolVersion":"2025-06-18"})") +
                               R"({"jsonrpc":"2.0","method":"notifications/initialized"})"
                               "\n";

// The response to request `id`: its "result", after checking the envelope.
json result_of(ChildProcess& child, int id) {
  const std::optional<std::string> line = child.read_line();
  if (!line) {
    // ASSERT macros return void and cannot be used in a function that returns a value, so the
    // failure is recorded and null is returned.
    ADD_FAILURE() << "no response to request " << id;
    return nullptr;
  }
  const json response = parse(*line);
  // An error response would have three members too; it shows up as a null result from the last
  // line.
  EXPECT_EQ(response.size(), 3u);
  EXPECT_EQ(response.value("jsonrpc", ""), "2.0");
  EXPECT_EQ(response.value("id", -1), id);
  return response.value("result", json());
}

TEST(Program, ArgumentErrorsReadNothing) {
  // The number of arguments is checked before their content. {"--invite-stdin", ""} has two and
  // gets the usage text, while {""} has one and gets the other message. The option must match
  // exactly, including case and trailing characters.
  const struct {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{}, "Error: usage: orvix-mcp SOCKET|--invite-stdin (invalid input)\n"},
      {{"--invite-stdin", "--invite-stdin"},
       "Error: usage: orvix-mcp SOCKET|--invite-stdin (invalid input)\n"},
      {{"--invite-stdin", ""}, "Error: usage: orvix-mcp SOCKET|--invite-stdin (invalid input)\n"},
      {{"/tmp/orvix.sock"}, "Error: use --invite-stdin on Windows (other)\n"},
      {{"--invite-stdin "}, "Error: use --invite-stdin on Windows (other)\n"},
      {{"--INVITE-STDIN"}, "Error: use --invite-stdin on Windows (other)\n"},
      {{""}, "Error: use --invite-stdin on Windows (other)\n"},
      {{"--invite-stdin\xFF"}, "Error: use --invite-stdin on Windows (other)\n"},
  };
  // A plausible invitation and request, so that a program which did read its input would have
  // something to consume.
  const std::string input = "orvix+ai://127.0.0.1:1#x.y\n" + request(1, "ping");
  for (const auto& c : cases) {
    ChildProcess child;
    ASSERT_TRUE(child.start(kProgram, c.args));
    ASSERT_TRUE(child.write(input));
    EXPECT_EQ(child.wait(), 1);
    EXPECT_EQ(child.error_output(), c.message);
    EXPECT_EQ(child.rest_of_output(), "");
    EXPECT_EQ(child.unread_input(), input.size()) << "standard input is left alone";
  }
}

TEST(Program, BadInvitationAndWrongPinEndTheProgram) {
  mcp_test::HostSession s;
  ASSERT_TRUE(s.host);
  {
    ChildProcess child;
    ASSERT_TRUE(child.start(kProgram, {"--invite-stdin"}));
    // The pin and token are the host's own; the address part alone makes this invitation
    // unacceptable.
    child.write("orvix+ai://8.8.8.8:443#" + s.host->pin() + "." + s.host->token() + "\n");
    child.close_input();
    EXPECT_EQ(child.wait(), 1);
    EXPECT_EQ(child.error_output(), "Error: invalid AI invitation (other)\n");
    EXPECT_EQ(child.rest_of_output(), "");
  }
  {
    std::string wrong_pin = s.host->pin();
    // Guarantees a different character without changing the length: '0' becomes '1' and anything
    // else becomes '0'. The invitation still parses, so the failure comes from comparing the
    // certificate.
    wrong_pin[0] = wrong_pin[0] == '0' ? '1' : '0';
    ChildProcess child;
    ASSERT_TRUE(child.start(kProgram, {"--invite-stdin"}));
    child.write("orvix+ai://127.0.0.1:" + std::to_string(s.host->port()) + "#" + wrong_pin + "." +
                s.host->token() + "\n" + kHandshake);
    child.close_input();
    EXPECT_EQ(child.wait(), 1);
    const std::string error = child.error_output();
    EXPECT_EQ(error.rfind("Error: ", 0), 0u);
    EXPECT_NE(error.find("AI invitation certificate mismatch"), std::string::npos);
    EXPECT_EQ(error.find(s.host->token()), std::string::npos) << "token on standard error";
    EXPECT_EQ(error.find(wrong_pin), std::string::npos);
    EXPECT_EQ(error.back(), '\n');
    // The first line feed is also the last character, so the message is exactly one line.
    EXPECT_EQ(error.find('\n'), error.size() - 1) << "one line";
    // The handshake was already in the pipe, yet it is not answered: requests are not served
    // before the host has been verified.
    EXPECT_EQ(child.rest_of_output(), "");
  }
}

TEST(Program, EndOfInputAfterTheInvitationExitsQuietly) {
  mcp_test::HostSession s;
  ASSERT_TRUE(s.host);
  ChildProcess child;
  ASSERT_TRUE(child.start(kProgram, {"--invite-stdin"}));
  // A carriage return before the line feed is accepted after the invitation. The input then ends
  // on a line boundary, which counts as a normal end with status 0.
  child.write(s.host->invitation() + "\r\n");
  child.close_input();
  EXPECT_EQ(child.wait(), 0);
  EXPECT_EQ(child.rest_of_output(), "");
  EXPECT_EQ(child.error_output(), "");
}

TEST(Program, BrokenRequestLinesEndTheProgram) {
  mcp_test::HostSession s;
  ASSERT_TRUE(s.host);
  // The tails are a complete request without its line feed, 1,048,576 bytes with no line feed, and
  // an overlong encoding, which UTF-8 forbids.
  const struct {
    std::string tail;
    const char* error;
  } cases[] = {
      {R"({"jsonrpc":"2.0","id":2,"method":"ping"})",
       "Error: incomplete or oversized MCP request (other)\n"},
      {std::string(1'048'576, ' '), "Error: incomplete or oversized MCP request (other)\n"},
      {"\"\xC0\xAF\"\n", "Error: stream did not contain valid UTF-8 (invalid data)\n"},
  };
  for (const auto& c : cases) {
    ChildProcess child;
    ASSERT_TRUE(child.start(kProgram, {"--invite-stdin"}));
    // Ping is answered before initialize, so no handshake is needed.
    child.write(s.host->invitation() + "\n" + request(1, "ping") + c.tail);
    child.close_input();
    // The good request is still answered before the broken line ends the program.
    EXPECT_EQ(child.read_line().value_or(""), R"({"id":1,"jsonrpc":"2.0","result":{}})");
    EXPECT_EQ(child.wait(), 1);
    EXPECT_EQ(child.error_output(), c.error);
    EXPECT_EQ(child.rest_of_output(), "");
  }
}

TEST(Program, StartedWithStandardOutputClosed) {
  // The responses go nowhere; above all not into the host's TLS connection, which would
  // then break and fail the observations.
  mcp_test::HostSession s;
  ASSERT_TRUE(s.host);
  ChildProcess child;
  // The last argument starts the child with standard output closed. POSIX hands out the lowest
  // free descriptor number, so a socket opened later could become descriptor 1 and receive the
  // responses.
  ASSERT_TRUE(child.start(kProgram, {"--invite-stdin"}, true));
  child.write(s.host->invitation() + "\n" + kHandshake + tool_call(2, "remote_observe") +
              tool_call(3, "remote_observe"));
  child.close_input();
  EXPECT_EQ(child.wait(), 0);
  EXPECT_EQ(child.error_output(), "");
  // No response can be read here, so the host's own request log is the evidence that both
  // observations got through on a working connection.
  EXPECT_EQ(s.host->requests().size(), 2u);
}

TEST(Program, ToolsEndToEnd) {
  mcp_test::HostSession s({.width = 640, .height = 360});
  ASSERT_TRUE(s.host);
  ChildProcess child;
  ASSERT_TRUE(child.start(kProgram, {"--invite-stdin"}));
  std::string transcript;  // every line the program wrote
  // Reads the next response and keeps its result for the token search at the end. Calls must
  // follow the order of the requests, since result_of checks the id of whichever line comes next.
  const auto next = [&](int id) {
    const json result = result_of(child, id);
    // The leading :: selects the namespace json; plain json means the nlohmann type here.
    transcript += ::json::write(result);
    return result;
  };

  // The first requests travel in the same write as the invitation.
  ASSERT_TRUE(child.write(s.host->invitation() + "\n" + kHandshake + request(2, "tools/list")));
  EXPECT_EQ(next(1)["protocolVersion"], "2025-06-18");
  const json listed = next(2);
  std::vector<std::string> names;
  for (const json& tool : listed["tools"]) names.push_back(tool["name"].get<std::string>());
  // The order is part of the check. The window tools are not listed, although calling them below
  // gives a proper result.
  EXPECT_EQ(names, (std::vector<std::string>{
                       "remote_observe", "remote_wait_for", "remote_wait_change", "remote_locate",
                       "remote_release", "remote_act_and_wait", "remote_act"}));

  child.write(tool_call(3, "remote_observe"));
  const json observed = next(3);
  ASSERT_EQ(observed["content"].size(), 2u);
  const json metadata = parse(observed["content"][0]["text"].get<std::string>());
  const std::string frame = metadata.value("frame", "");
  EXPECT_FALSE(frame.empty());
  EXPECT_EQ(observed["content"][1]["mimeType"], "image/png");
  std::vector<std::uint8_t> file;
  ASSERT_TRUE(base64::decode(observed["content"][1]["data"].get<std::string>(), file));
  png::Reader png;
  ASSERT_TRUE(png.open(file));
  EXPECT_EQ(png.header().width, 640u);
  EXPECT_EQ(png.header().height, 360u);
  // Four bytes per pixel: 640 * 360 * 4 = 921,600 bytes, compared with the host's picture after
  // undoing base64 and PNG.
  std::vector<std::uint8_t> rgba(640u * 360u * 4u);
  ASSERT_TRUE(png.decode(rgba));
  EXPECT_TRUE(rgba == s.host->picture().rgba());

  child.write(tool_call(4, "remote_act",
                        R"({"frame":")" + frame + R"(","control_id":"submit","op":"invoke"})"));
  const json acted = next(4);
  EXPECT_EQ(acted["structuredContent"].value("ok", false), true) << ::json::write(acted);
  // The same frame again. The first action spent it, so the repeat is refused and does not press
  // the button twice.
  child.write(tool_call(5, "remote_act",
                        R"({"frame":")" + frame + R"(","control_id":"submit","op":"invoke"})"));
  EXPECT_EQ(next(5)["structuredContent"], json({{"error", "expired_frame"}, {"ok", false}}));

  child.write(tool_call(6, "remote_release"));
  EXPECT_EQ(next(6)["structuredContent"], json({{"observe_required", true}, {"ok", true}}));
  child.write(tool_call(7, "remote_list_windows"));
  EXPECT_EQ(next(7),
            parse(R"({"content":[{"text":"{\"error\":\"outside_scope\",\"ok\":false}",)"
                  R"("type":"text"}],"structuredContent":{"error":"outside_scope","ok":false}})"));
  child.write(tool_call(8, "remote_select_window", R"({"xid":0})"));
  EXPECT_EQ(next(8)["content"][0]["text"], "expected a positive 32-bit xid");
  // The xid is valid this time; the additional member x causes the refusal, with a different
  // message.
  child.write(tool_call(9, "remote_select_window", R"({"xid":1,"x":2})"));
  EXPECT_EQ(next(9)["content"][0]["text"], "unknown tool or invalid arguments");

  // A ping sent during a waiting call is answered after it, in order.
  child.write(tool_call(20, "remote_wait_for", R"({"name":"Nope","timeout_ms":300})") +
              request(21, "ping"));
  EXPECT_EQ(next(20)["structuredContent"].value("error", ""), "wait_timeout");
  EXPECT_EQ(next(21), json::object());

  // The host drops the connection: tools that need it fail, the server stays up.
  s.host->push(standin::AiFault::of(standin::AiFault::Kind::close));
  child.write(tool_call(10, "remote_observe"));
  const json lost = next(10);
  // Just the error flag is checked for the first failure, as its text depends on how the
  // connection broke. Later calls have the fixed text "session closed".
  EXPECT_EQ(lost.value("isError", false), true);
  // Four requests in one write, of which just the observation needs the host; the others must
  // succeed after the loss.
  child.write(tool_call(11, "remote_observe") + request(12, "ping") + request(13, "tools/list") +
              tool_call(14, "remote_release"));
  const json closed = next(11);
  EXPECT_EQ(closed,
            parse(R"({"content":[{"text":"session closed","type":"text"}],"isError":true})"));
  EXPECT_EQ(next(12), json::object());
  EXPECT_EQ(next(13)["tools"].size(), 7u);
  EXPECT_EQ(next(14)["structuredContent"].value("ok", false), true);

  child.close_input();
  // Losing the host is not a program failure: the exit status still depends on how the input
  // ended.
  EXPECT_EQ(child.wait(), 0);
  const std::string rest = child.rest_of_output();
  const std::string error = child.error_output();
  EXPECT_EQ(rest, "");
  EXPECT_EQ(error, "");
  EXPECT_EQ(transcript.find(s.host->token()), std::string::npos) << "token on standard output";
  EXPECT_EQ(error.find(s.host->token()), std::string::npos) << "token on standard error";
}

}  // namespace
