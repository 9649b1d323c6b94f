// The exchange: request bytes, scope and size limits, reply limits, and how transport
// failures close the session while reply-format failures leave it open.
#include <cstdio>

#include <gtest/gtest.h>

#include "fake_host.h"
#include "json/writer.h"

namespace agent_test {
namespace {

using nlohmann::json;

constexpr std::size_t kLimit = agent::kMaxReplyBytes;

// A reply line of exactly `size` bytes, line feed included.
std::string reply_of_size(std::size_t size) {
  const std::string head = R"({"ok":true,"pad":")";
  const std::string tail = "\"}\n";
  return head + std::string(size - head.size() - tail.size(), 'x') + tail;
}

TEST(Exchange, WritesCompactSortedJsonWithTheSessionsToken) {
  Session s;
  s.host->reply("{\"error\":\"busy\",\"ok\":false}\n");
  s.host->reply("{\"ok\":true}\n");
  EXPECT_TRUE(failed_with(s.agent.observe(), "busy"));
  const auto r =
      s.agent.exchange(json{{"zz", 1}, {"op", "live"}, {"token", "forged"}, {"base", nullptr}});
  ASSERT_TRUE(r.ok());
  ASSERT_EQ(s.host->requests.size(), 2u);
  EXPECT_EQ(s.host->requests[0],
            R"({"base":null,"control_base":null,"op":"live","token":")" + kToken + "\"}\n");
  EXPECT_EQ(s.host->requests[1],
            R"({"base":null,"op":"live","token":")" + kToken + R"(","zz":1})" + "\n");
  EXPECT_EQ(r.value().text, "{\"ok\":true}\n");
  EXPECT_EQ(r.value().request_size, s.host->requests[1].size());
}

TEST(Exchange, RefusesRequestsOf4096BytesLocallyAndGoesOn) {
  const std::string frame_head =
      json::object({{"op", "live"}, {"pad", ""}, {"token", kToken}}).dump();
  const std::size_t room = 4095 - frame_head.size();
  Session s;
  s.host->reply("{\"ok\":true}\n");
  s.host->reply("{\"ok\":true}\n");

  const auto too_large =
      s.agent.exchange(json{{"op", "live"}, {"pad", std::string(room + 1, 'p')}});
  ASSERT_TRUE(too_large.ok());
  EXPECT_EQ(too_large.value().text, R"({"error":"request_too_large","ok":false})");
  EXPECT_EQ(too_large.value().request_size, 0u);
  EXPECT_TRUE(s.host->requests.empty());

  const auto largest = s.agent.exchange(json{{"op", "live"}, {"pad", std::string(room, 'p')}});
  ASSERT_TRUE(largest.ok());
  ASSERT_EQ(s.host->requests.size(), 1u);
  EXPECT_EQ(s.host->requests[0].size(), 4096u);
  EXPECT_EQ(largest.value().request_size, 4096u);
  EXPECT_TRUE(s.agent.exchange(json{{"op", "live"}}).ok());
}

TEST(Exchange, InvitedSessionsSendOnlyTheAgentOps) {
  for (const json& request : {json{{"op", "list_windows"}}, json{{"op", 1}}, json::object(),
                              json::array({"live"}), json{{"op", "Live"}}}) {
    Session s;
    const auto r = s.agent.exchange(request);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.value().text, R"({"error":"outside_scope","ok":false})") << request;
    EXPECT_TRUE(s.host->requests.empty());
  }
  // Without a token (never built by the tools) nothing is refused for scope, and the
  // request limit is 8192 bytes.
  Session untokened(std::nullopt);
  untokened.host->reply("{\"ok\":true}\n");
  ASSERT_TRUE(
      untokened.agent.exchange(json{{"op", "list_windows"}, {"pad", std::string(5000, 'p')}}).ok());
  EXPECT_EQ(untokened.host->requests.size(), 1u);
  const auto r = untokened.agent.exchange(json{{"op", "live"}, {"pad", std::string(8200, 'p')}});
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.value().text, R"({"error":"request_too_large","ok":false})");
}

TEST(Exchange, AcceptsAReplyOfExactlyTheLimit) {
  Session s;
  s.host->reply(reply_of_size(kLimit));
  const auto r = s.agent.exchange(json{{"op", "live"}});
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.value().text.size(), kLimit);
  EXPECT_TRUE(s.agent.is_open());
}

// The token written with escapes: every character as \u00XX, or only the one at `at`.
std::string escaped_token(std::size_t at = std::string::npos) {
  std::string out;
  for (std::size_t i = 0; i < kToken.size(); ++i) {
    if (at == std::string::npos || i == at) {
      char escape[7];
      std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(kToken[i]));
      out += escape;
    } else {
      out += kToken[i];
    }
  }
  return out;
}

TEST(Exchange, EscapedTextsWithoutTheTokenPass) {
  Session s;
  // The decoded text is the token without its last character, beside a quoted title.
  const std::string near = escaped_token(0).substr(0, escaped_token(0).size() - 1);
  s.host->reply(R"({"ok":true,"echo":")" + near +
                R"(","title":"say \"hi\""})"
                "\n");
  ASSERT_TRUE(s.agent.command(json{{"op", "live"}}).ok());
  EXPECT_TRUE(s.agent.is_open());
}

// A slow host: every read of a reply waits at most 8 s, and the whole line may take 8 s
// plus 1 s for every MiB received, on the agent's clock.
TEST(Exchange, EveryReplyLineHasADeadlineOfItsOwn) {
  using namespace std::chrono_literals;
  using Duration = agent::Clock::Duration;
  constexpr std::size_t kMiB = 1 << 20;
  // The pause before each read of `chunk` bytes that gives `mib_per_s` MiB a second.
  const auto pace = [](std::size_t chunk, double mib_per_s) {
    return Duration(static_cast<Duration::rep>(1e9 * static_cast<double>(chunk) /
                                               (mib_per_s * static_cast<double>(kMiB))));
  };
  const struct {
    const char* name;
    std::size_t size;  // of the reply line
    std::size_t chunk;
    Duration pause;
    bool arrives;
    Duration from, to;  // when the exchange ends, on the clock
  } cases[] = {
      {"a byte a second", 100, 1, 1s, false, 8s, 8s + 1ms},
      {"silent for 9 s", 100, 100, 9s, false, 8s, 8s},
      {"half a MiB a second", 20 * kMiB, 8192, pace(8192, 0.5), false, 15900ms, 16100ms},
      {"40 MiB at 1.1 MiB a second", kLimit, 8192, pace(8192, 1.1), true, 36s, 37s},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Session s;
    s.host->reply(reply_of_size(c.size));
    s.host->trickle_bytes = c.chunk;
    s.host->trickle_pause = c.pause;
    const auto start = s.clock.now();
    const auto r = s.agent.exchange(json{{"op", "live"}});
    const Duration took = s.clock.now() - start;
    EXPECT_GE(took, c.from);
    EXPECT_LE(took, c.to);
    EXPECT_EQ(r.ok(), c.arrives);
    EXPECT_EQ(s.agent.is_open(), c.arrives);
    if (!c.arrives) {
      ASSERT_FALSE(r.ok());
      EXPECT_EQ(r.error().kind, net::ErrorKind::timed_out);
    }
  }
  // Each line's time is its own: two replies of 6 s each both arrive.
  Session s;
  s.host->reply("{\"ok\":true}\n");
  s.host->reply("{\"ok\":true}\n");
  s.host->trickle_bytes = 64;
  s.host->trickle_pause = 6s;
  EXPECT_TRUE(s.agent.exchange(json{{"op", "live"}}).ok());
  EXPECT_TRUE(s.agent.exchange(json{{"op", "live"}}).ok());
}

// Bytes that wait before a request is written are a reply nobody asked for: the session
// ends before the request goes out, whether they sit in the read buffer or in the stream.
TEST(Exchange, UnrequestedBytesEndTheSessionBeforeTheNextRequest) {
  for (const bool buffered : {true, false}) {
    SCOPED_TRACE(buffered ? "in the read buffer" : "in the stream");
    Session s;
    s.host->reply(buffered ? "{\"ok\":true}\n{\"ok\":true,\"stale\":1}\n" : "{\"ok\":true}\n");
    s.host->reply("{\"ok\":true}\n");
    ASSERT_TRUE(s.agent.exchange(json{{"op", "live"}}).ok());
    if (!buffered) s.host->inject("{\"ok\":true,\"stale\":1}\n");
    const auto r = s.agent.command(json{{"op", "invoke"}, {"frame", "f"}, {"id", "b"}});
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().kind, net::ErrorKind::invalid_data);
    EXPECT_TRUE(failed_with(r, "remote host sent an unrequested reply"));
    EXPECT_EQ(s.host->requests.size(), 1u);  // the action was never sent
    EXPECT_FALSE(s.agent.is_open());
  }
}

// Failures that end the session: the channel is dropped, the frame id and the decoder
// state are gone, and every later exchange fails with "session closed".
struct ClosingCase {
  const char* name;
  std::string reply;  // empty: the host ends the stream
  bool fail_write;
  const char* message;
  net::ErrorKind kind;
};

TEST(Exchange, TransportFailuresCloseTheSession) {
  const ClosingCase cases[] = {
      {"one byte over the limit", reply_of_size(kLimit + 1), false,
       "incomplete or oversized remote message", net::ErrorKind::other},
      {"end of stream", "", false, "incomplete or oversized remote message", net::ErrorKind::other},
      {"cut line", R"({"ok":true,"frame")", false, "incomplete or oversized remote message",
       net::ErrorKind::other},
      {"token in a value", R"({"ok":false,"error":"x","echo":"a)" + kToken + "\"}\n", false,
       "unexpected credential in remote response", net::ErrorKind::other},
      {"token written with escapes", R"({"ok":true,"echo":")" + escaped_token() + "\"}\n", false,
       "unexpected credential in remote response", net::ErrorKind::other},
      {"one character escaped", R"({"ok":true,"echo":["x",")" + escaped_token(63) + "\"]}\n", false,
       "unexpected credential in remote response", net::ErrorKind::other},
      {"escaped token as a key", R"({"ok":true,")" + escaped_token(0) + "\":1}\n", false,
       "unexpected credential in remote response", net::ErrorKind::other},
      {"invalid UTF-8", "{\"ok\":true,\"t\":\"\xff\"}\n", false, "", net::ErrorKind::invalid_data},
      {"write fails", "", true, "write failed", net::ErrorKind::broken_pipe},
  };
  for (const ClosingCase& c : cases) {
    SCOPED_TRACE(c.name);
    Session s;
    // A snapshot first, so there is a frame id and a control list to lose.
    s.host->reply(R"({"controls":[],"controls_only":true,"frame":"f1","ok":true,)"
                  R"("window":{"rect":[0,0,8,8],"title":"t","xid":1}})"
                  "\n");
    ASSERT_TRUE(s.agent.observe_controls().ok());
    ASSERT_TRUE(s.agent.frame_id().has_value());
    if (!c.reply.empty()) s.host->reply(c.reply);
    s.host->fail_writes = c.fail_write;

    const auto r = s.agent.exchange(json{{"op", "live"}});
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().kind, c.kind);
    if (*c.message) {
      EXPECT_TRUE(failed_with(r, c.message));
    }
    EXPECT_EQ(r.error().message.find(kToken), std::string::npos);
    EXPECT_FALSE(s.agent.is_open());
    EXPECT_TRUE(s.host->dropped);
    EXPECT_FALSE(s.agent.frame_id().has_value());
    EXPECT_TRUE(s.agent.decoder().controls().is_null());

    const std::size_t written = s.host->requests.size();
    EXPECT_TRUE(failed_with(s.agent.exchange(json{{"op", "live"}}), "session closed"));
    EXPECT_TRUE(failed_with(s.agent.observe(), "session closed"));
    EXPECT_EQ(s.host->requests.size(), written);
    // Local refusals still answer.
    EXPECT_EQ(s.agent.list_windows().value(),
              json::parse(R"({"error":"outside_scope","ok":false})"));
  }
}

TEST(Command, RepliesWithoutABooleanOkFailButKeepTheSession) {
  const std::string hostile = std::string(100'000, '[') + std::string(100'000, ']') + "\n";
  const struct {
    std::string reply;
    const char* message;
    net::ErrorKind kind;
  } cases[] = {
      {"{}\n", "invalid command response", net::ErrorKind::other},
      {"[true]\n", "invalid command response", net::ErrorKind::other},
      {"{\"ok\":1}\n", "invalid command response", net::ErrorKind::other},
      {"{\"ok\":null}\n", "invalid command response", net::ErrorKind::other},
      {"{\"ok\":true\n", nullptr, net::ErrorKind::invalid_data},
      {"\n", nullptr, net::ErrorKind::invalid_data},
      {hostile, nullptr, net::ErrorKind::invalid_data},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reply.substr(0, 20));
    Session s;
    s.host->reply(c.reply);
    s.host->reply("{\"ok\":false,\"error\":\"busy\"}\n");
    const auto r = s.agent.command(json{{"op", "live"}});
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().kind, c.kind);
    if (c.message) {
      EXPECT_TRUE(failed_with(r, c.message));
    }
    EXPECT_TRUE(s.agent.is_open());
    // The host's own refusal is a reply, not a failure.
    const auto next = s.agent.command(json{{"op", "live"}});
    ASSERT_TRUE(next.ok());
    EXPECT_EQ(next.value(), json::parse(R"({"error":"busy","ok":false})"));
  }
}

TEST(Command, HostileNestingFailsObservationsToo) {
  Session s;
  s.host->reply(std::string(100'000, '{') + "\n");
  s.host->reply("{\"ok\":" + std::string(100'000, '[') + std::string(100'000, ']') + "}\n");
  const auto first = s.agent.observe();
  ASSERT_FALSE(first.ok());
  EXPECT_EQ(first.error().kind, net::ErrorKind::invalid_data);
  const auto second = s.agent.observe_controls();
  ASSERT_FALSE(second.ok());
  EXPECT_EQ(second.error().kind, net::ErrorKind::invalid_data);
  EXPECT_TRUE(s.agent.is_open());
}

}  // namespace
}  // namespace agent_test
