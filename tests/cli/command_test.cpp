// command(): every op and refusal of the one-target request table, against a synthetic
// host over TLS; what the agent holds afterwards and what reached the host.
#include "tools/cli/command.h"

#include <gtest/gtest.h>

#include "base64/base64.h"
#include "host_fixture.h"
#include "png/png_reader.h"

namespace cli_test {
namespace {

using nlohmann::json;

struct CliCommand : ::testing::Test {
  std::unique_ptr<standin::AiHost> host = start_host();
  agent::Agent agent = connect(*host);

  // Observes, so the agent holds a frame id and a decoded picture.
  std::string observe() {
    net::Result<json> reply = cli::command(agent, json{{"op", "observe"}});
    EXPECT_TRUE(reply.ok());
    return reply.ok() ? reply.value().value("frame", "") : "";
  }
  json run(json request) {
    net::Result<json> reply = cli::command(agent, std::move(request));
    EXPECT_TRUE(reply.ok()) << (reply.ok() ? "" : reply.error().message);
    return reply.ok() ? reply.value() : json();
  }
};

TEST_F(CliCommand, RefusalsAndRoutingTable) {
  // "$frame" stands for the frame id of an observation made just before the request.
  const struct {
    const char* request;
    const char* error;  // "" for a reply with "ok" true
    bool keeps_frame;   // the agent still holds the frame id afterwards
    bool reaches_host;  // a request line was sent
  } cases[] = {
      {"null", "invalid_command", true, false},
      {R"([1,2])", "invalid_command", true, false},
      {R"({"op":1})", "invalid_command", true, false},
      {R"({"op":"click"})", "invalid_command", true, false},
      {R"({"op":"observe","target":"a"})", "unexpected_target", false, false},
      {R"({"op":"nope","target":7})", "unexpected_target", false, false},
      {R"({"op":"list_windows","x":1})", "invalid_command", true, false},
      {R"({"op":"list_windows"})", "outside_scope", true, false},
      {R"({"op":"focus_window","x":1})", "invalid_command", true, false},
      {R"({"op":"focus_window"})", "outside_scope", false, false},
      {R"({"op":"select_window"})", "invalid_command", true, false},
      {R"({"op":"select_window","xid":5,"x":1})", "invalid_command", true, false},
      {R"({"op":"select_window","id":5})", "invalid_xid", true, false},
      {R"({"op":"select_window","xid":4294967296})", "invalid_xid", true, false},
      {R"({"op":"select_window","xid":-1})", "invalid_xid", true, false},
      {R"({"op":"select_window","xid":1.5})", "invalid_xid", true, false},
      {R"({"op":"select_window","xid":0})", "invalid_xid", false, false},
      {R"({"op":"select_window","xid":4294967295})", "outside_scope", false, false},
      {R"({"op":"invoke","frame":"$frame","id":7})", "missing_frame_or_id", true, false},
      {R"({"op":"set_text","id":"name","value":"x"})", "missing_frame_or_id", true, false},
      {R"({"op":"set_text","frame":"$frame","id":"name","value":5})", "invalid_action", false,
       false},
      {R"({"op":"invoke","frame":"f0","id":"submit"})", "expired_frame", false, false},
      {R"({"op":"invoke","frame":"$frame","id":"submit","value":null})", "", false, true},
      {R"({"op":"set_text","frame":"$frame","id":"name","value":"Ada"})", "", false, true},
      {R"({"op":"observe","controls_only":false})", "invalid_arguments", false, false},
      {R"({"op":"observe","controls_only":1})", "invalid_arguments", false, false},
      {R"({"op":"observe","controls_only":true,"image":true})", "invalid_arguments", false, false},
      {R"({"op":"observe","controls_only":true,"image":false})", "", true, true},
      {R"({"op":"observe","extra":1})", "", true, true},
      {R"({"op":"release"})", "", false, false},
      {R"({"op":"act_and_wait","action":"invoke","frame":"$frame","id":"submit","control_id":"submit"})",
       "invalid_arguments", true, false},
      {R"({"op":"wait_for","name":"Submit","timeout_ms":1000})", "", true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.request);
    const std::string frame = observe();
    std::string text = c.request;
    if (const auto at = text.find("$frame"); at != std::string::npos) text.replace(at, 6, frame);
    const std::size_t sent_before = host->requests().size();

    const json reply = run(parse(text));
    EXPECT_EQ(error_of(reply), c.error) << reply.dump();
    EXPECT_EQ(reply.value("ok", json()), json(!*c.error)) << reply.dump();
    EXPECT_EQ(agent.frame_id().has_value(), c.keeps_frame);
    EXPECT_EQ(host->requests().size() > sent_before, c.reaches_host);
    EXPECT_TRUE(agent.is_open());
  }
  EXPECT_EQ(host->controls()[0].value("value", ""), "Ada");
}

TEST_F(CliCommand, ReleaseAnswersObserveRequiredAndForgetsThePicture) {
  observe();
  EXPECT_EQ(run(json{{"op", "release"}}), json::parse(R"({"observe_required":true,"ok":true})"));
  EXPECT_EQ(agent.decoder().seq(), 0u);
}

TEST_F(CliCommand, ObserveAnswersMetadataAndOnRequestThePicture) {
  const json plain = run(json{{"op", "observe"}});
  std::vector<std::string> keys;
  for (const auto& [key, value] : plain.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"controls", "frame", "ok", "stats", "window"}));

  const json with_image = run(json{{"op", "observe"}, {"image", true}});
  ASSERT_TRUE(with_image.contains("png_base64"));
  std::vector<std::uint8_t> file;
  ASSERT_TRUE(base64::decode(with_image["png_base64"].get<std::string>(), file));
  png::Reader reader;
  ASSERT_TRUE(reader.open(file));
  EXPECT_EQ(reader.header().width, 320u);
  EXPECT_EQ(reader.header().height, 240u);
  EXPECT_EQ(reader.header().color_type, 6);

  const json controls = run(json{{"op", "observe"}, {"controls_only", true}});
  EXPECT_EQ(controls["stats"].value("kind", ""), "controls");
  EXPECT_FALSE(controls.contains("png_base64"));
}

TEST_F(CliCommand, ActAndWaitSendsTheActionAsItsOpAndTheIdAsControlId) {
  const std::string frame = observe();
  const json reply =
      run(parse(R"({"op":"act_and_wait","action":"invoke","id":"submit","frame":")" + frame +
                R"(","expect":{"name":"Submit pressed","timeout_ms":2000}})"));
  EXPECT_TRUE(reply.value("ok", false)) << reply.dump();
  bool sent = false;
  for (const json& r : requests_of(*host)) {
    if (r.value("op", "") == "invoke") {
      EXPECT_EQ(r,
                (json{{"frame", frame}, {"id", "submit"}, {"op", "invoke"}, {"value", nullptr}}));
      sent = true;
    }
  }
  EXPECT_TRUE(sent);
  // Without an action the agent sees "op" null and refuses without sending anything.
  const std::size_t before = host->requests().size();
  const json refused = run(json{{"op", "act_and_wait"}, {"frame", observe()}, {"id", "submit"}});
  EXPECT_FALSE(refused.value("ok", true)) << refused.dump();
  EXPECT_EQ(host->requests().size(), before + 1);  // only the observation
}

TEST_F(CliCommand, WaitChangeAndLocateSeeTheRequestWithoutItsOp) {
  observe();
  host->scribble({0, 0, 32, 32}, 99);
  const json changed = run(parse(R"({"op":"wait_change","timeout_ms":2000})"));
  EXPECT_TRUE(changed.value("ok", false)) << changed.dump();
  EXPECT_GT(changed.value("changed_pixels", 0), 0);

  const std::string seq = std::to_string(agent.decoder().seq());
  const json found = run(parse(R"({"op":"locate","template":[100,100,24,24],"base":)" + seq + "}"));
  EXPECT_TRUE(found.value("ok", false)) << found.dump();
}

TEST_F(CliCommand, AgentFailuresAreFailures) {
  observe();
  for (int i = 0; i < 3; ++i) host->push(standin::AiFault::error("window_unavailable"));
  net::Result<json> failed = cli::command(agent, json{{"op", "observe"}});
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().message, "window_unavailable");

  host->push(standin::AiFault::of(standin::AiFault::Kind::close));
  failed = cli::command(agent, json{{"op", "observe"}, {"image", true}});
  ASSERT_FALSE(failed.ok());
  failed = cli::command(agent, json{{"op", "observe"}});
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().message, "session closed");
}

}  // namespace
}  // namespace cli_test
