// Observation: requests and their bases, the retry rules, the statistics object, the
// metadata and PNG forms, and the controls-only snapshot.
#include <limits>

#include <gtest/gtest.h>

#include "agent/compact_size.h"
#include "agent/observe_stats.h"
#include "fake_host.h"
#include "json/reader.h"
#include "json/writer.h"
#include "png/png_reader.h"
#include "standin/frame_encoder.h"

namespace agent_test {
namespace {

using nlohmann::json;
using standin::Built;
using standin::Picture;
using standin::Rect;
using std::chrono::milliseconds;

const json kControls = json::parse(R"([
  {"id":"a","enabled":true,"actions":["invoke"],"name":"A"},
  {"id":"b","enabled":true,"actions":["set_text"],"name":"B"}
])");

std::string line_of(json message, const std::string& frame) {
  message["frame"] = frame;
  return ::json::write(message) + "\n";
}

std::string request_with_base(const json& base) {
  return ::json::write(
             json{{"base", base}, {"control_base", base}, {"op", "live"}, {"token", kToken}}) +
         "\n";
}

void corrupt(json& message) {
  std::string& digest = message["video"]["blake3"].get_ref<std::string&>();
  digest[0] = digest[0] == '0' ? '1' : '0';
}

// An encoder for a 64 × 48 window, and a session that has observed its first full frame.
struct Observing : Session {
  Observing() {
    encoder.set_controls(kControls);
    Built full = encoder.full(Picture::screen(64, 48, 1));
    host->reply(line_of(full.message, "f1"));
    encoder.accept(std::move(full));
    EXPECT_TRUE(agent.observe().ok());
  }
  // A patch that repaints a corner, accepted by the encoder.
  Built patch() {
    Picture next = encoder.picture();
    next.scribble(Rect{0, 0, 9, 7}, ++seed);
    const Rect rects[] = {{0, 0, 9, 7}};
    Built b = encoder.patch_lz4(next, rects);
    return b;
  }
  standin::FrameEncoder encoder;
  std::uint32_t seed = 10;
};

TEST(Observe, FirstAsksForAFullFrameThenBuildsOnTheLast) {
  Session s;
  standin::FrameEncoder encoder;
  encoder.set_controls(kControls);
  Built full = encoder.full(Picture::screen(64, 48, 1));
  s.host->reply(line_of(full.message, "f1"));
  const std::vector<std::uint8_t> first_pixels = full.picture.rgba();
  encoder.accept(std::move(full));
  Picture next = encoder.picture();
  next.scribble(Rect{10, 10, 20, 5}, 3);
  const Rect rects[] = {{10, 10, 20, 5}};
  const Built patch = encoder.patch_lz4(next, rects);
  s.host->reply(line_of(patch.message, "f2"));

  const auto a = s.agent.observe();
  ASSERT_TRUE(a.ok()) << a.error().message;
  EXPECT_EQ(a.value().frame.kind, "full");
  EXPECT_EQ(a.value().frame_id, "f1");
  EXPECT_EQ(a.value().frame.pixels, first_pixels);
  EXPECT_EQ(s.agent.frame_id(), "f1");

  const auto b = s.agent.observe();
  ASSERT_TRUE(b.ok()) << b.error().message;
  EXPECT_EQ(b.value().frame.kind, "patch");
  EXPECT_EQ(b.value().frame.pixels, patch.picture.rgba());
  EXPECT_EQ(s.agent.frame_id(), "f2");

  ASSERT_EQ(s.host->requests.size(), 2u);
  EXPECT_EQ(s.host->requests[0], request_with_base(nullptr));
  EXPECT_EQ(s.host->requests[1], request_with_base(1));
}

TEST(Observe, ARefusedFrameIsAskedForAgainInFull) {
  Observing s;
  Built bad = s.patch();
  corrupt(bad.message);
  s.host->reply(line_of(bad.message, "f2"), milliseconds(5));
  Built full = s.encoder.full(s.encoder.picture());
  const std::string good = line_of(full.message, "f3");
  s.host->reply(good, std::chrono::microseconds(7250));

  const auto r = s.agent.observe();
  ASSERT_TRUE(r.ok()) << r.error().message;
  EXPECT_EQ(r.value().frame.kind, "full");
  EXPECT_EQ(r.value().frame_id, "f3");
  ASSERT_EQ(s.host->requests.size(), 3u);
  EXPECT_EQ(s.host->requests[1], request_with_base(1));
  EXPECT_EQ(s.host->requests[2], request_with_base(nullptr));
  // The statistics describe the second exchange only.
  const json& stats = r.value().stats;
  EXPECT_EQ(stats["bytes"], good.size());
  EXPECT_EQ(stats["request"], s.host->requests[2].size());
  EXPECT_EQ(stats["control_base"], nullptr);
  EXPECT_DOUBLE_EQ(stats["ms"].get<double>(), 7.25);
  EXPECT_TRUE(s.clock.sleeps.empty());
}

TEST(Observe, ThreeRefusedFramesFailWithTheLastCode) {
  Observing s;
  Built bad = s.patch();
  corrupt(bad.message);
  s.host->reply(line_of(bad.message, "f2"));  // corrupt_frame
  s.host->reply(line_of(bad.message, "f3"));  // after the reset: resync_required
  json full = s.encoder.full(s.encoder.picture()).message;
  corrupt(full);
  s.host->reply(line_of(full, "f4"));  // corrupt_frame

  EXPECT_TRUE(failed_with(s.agent.observe(), "corrupt_frame"));
  EXPECT_EQ(s.host->requests.size(), 4u);
  EXPECT_EQ(s.agent.decoder().seq(), 0u);
  EXPECT_FALSE(s.agent.frame_id().has_value());
  EXPECT_TRUE(s.agent.is_open());
}

TEST(Observe, WindowTroubleIsRetriedAfterAPauseWithTheSameBase) {
  for (const char* code : {"window_moved", "window_unavailable", "unstable_window"}) {
    SCOPED_TRACE(code);
    const std::string refusal = ::json::write(json{{"error", code}, {"ok", false}}) + "\n";
    {
      Observing s;
      s.host->reply(refusal);
      s.host->reply(refusal);
      Built patch = s.patch();
      s.host->reply(line_of(patch.message, "f2"));
      const auto r = s.agent.observe();
      ASSERT_TRUE(r.ok()) << r.error().message;
      EXPECT_EQ(r.value().frame.kind, "patch");
      EXPECT_EQ(s.clock.sleeps,
                (std::vector<agent::Clock::Duration>{milliseconds(40), milliseconds(40)}));
      ASSERT_EQ(s.host->requests.size(), 4u);
      for (std::size_t i = 1; i < 4; ++i) EXPECT_EQ(s.host->requests[i], request_with_base(1));
    }
    {
      Observing s;
      for (int i = 0; i < 4; ++i) s.host->reply(refusal);
      EXPECT_TRUE(failed_with(s.agent.observe(), code));
      EXPECT_EQ(s.clock.sleeps.size(), 2u);
      EXPECT_EQ(s.host->requests.size(), 4u);
      EXPECT_EQ(s.agent.decoder().seq(), 1u);  // kept
    }
  }
}

TEST(Observe, OtherRepliesFailAtOnce) {
  json full_message;
  {
    standin::FrameEncoder encoder;
    full_message = encoder.full(Picture::screen(16, 16, 2)).message;
  }
  json preview = full_message;
  preview["preview"] = true;
  preview["frame"] = "p";
  json without_frame = full_message;
  json empty_frame = full_message;
  empty_frame["frame"] = "";
  json number_frame = full_message;
  number_frame["frame"] = 5;

  const struct {
    std::string reply;
    const char* message;
  } cases[] = {
      {"{\"ok\":false}\n", "remote_error"},
      {"{\"ok\":\"true\",\"error\":\"window_moved\"}\n", "window_moved"},  // "ok" is not true
      {"{\"error\":7,\"ok\":false}\n", "remote_error"},
      {"{\"error\":\"outside_scope\",\"ok\":false}\n", "outside_scope"},
      {"[]\n", "remote_error"},
      {::json::write(preview) + "\n", "preview_only"},
      {::json::write(without_frame) + "\n", "missing_frame"},
      {::json::write(empty_frame) + "\n", "missing_frame"},
      {::json::write(number_frame) + "\n", "missing_frame"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reply.substr(0, 40));
    Session s;
    for (int i = 0; i < 3; ++i) s.host->reply(c.reply);
    EXPECT_TRUE(failed_with(s.agent.observe(), c.message));
    EXPECT_EQ(s.host->requests.size(), c.message == std::string("window_moved") ? 3u : 1u);
    EXPECT_EQ(s.agent.decoder().seq(), 0u);
    EXPECT_FALSE(s.agent.frame_id().has_value());
  }

  Session not_json;
  not_json.host->reply("{\"ok\":tru}\n");
  const auto r = not_json.agent.observe();
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().kind, net::ErrorKind::invalid_data);
  EXPECT_TRUE(not_json.agent.is_open());
}

TEST(ObserveStats, DescribeTheReply) {
  Session s;
  standin::FrameEncoder encoder;
  encoder.set_controls(kControls);
  Built full = encoder.full(Picture::screen(32, 24, 4));
  json message = full.message;
  message["damage"] = json::parse("[[1,2,3,4]]");
  message["reads"] = 3;
  const std::string first = line_of(message, "f1");
  s.host->reply(first, std::chrono::microseconds(12500));
  encoder.accept(std::move(full));

  // A patch that also changes one control and removes another.
  Picture next = encoder.picture();
  next.scribble(Rect{0, 0, 4, 4}, 9);
  const Rect rects[] = {{0, 0, 4, 4}};
  Built patch = encoder.patch_lz4(next, rects);
  const json changed = json::parse(R"([{"id":"a","enabled":false,"actions":["invoke"]}])");
  ASSERT_TRUE(encoder.add_control_delta(patch, changed, {"b"}, std::vector<std::string>{"a"}));
  const std::string second = line_of(patch.message, "f2");
  s.host->reply(second);
  encoder.accept(std::move(patch));
  const std::string third = line_of(encoder.same().message, "f3");
  s.host->reply(third);

  const auto a = s.agent.observe();
  ASSERT_TRUE(a.ok()) << a.error().message;
  EXPECT_EQ(a.value().stats, json({{"bytes", first.size()},
                                   {"control_base", nullptr},
                                   {"control_bytes", ::json::write(kControls).size()},
                                   {"control_delta", false},
                                   {"control_removals", 0},
                                   {"control_upserts", 0},
                                   {"damage", json::parse("[[1,2,3,4]]")},
                                   {"kind", "full"},
                                   {"lossless", true},
                                   {"metadata", true},
                                   {"ms", 12.5},
                                   {"reads", 3},
                                   {"request", s.host->requests[0].size()},
                                   {"seq", 1},
                                   {"video_bytes", ::json::write(message["video"]).size()}}));

  const auto b = s.agent.observe();
  ASSERT_TRUE(b.ok()) << b.error().message;
  const json delta = json::parse(second)["control_delta"];
  EXPECT_EQ(b.value().stats["control_base"], 1);
  EXPECT_EQ(b.value().stats["control_bytes"], ::json::write(delta).size());
  EXPECT_EQ(b.value().stats["control_delta"], true);
  EXPECT_EQ(b.value().stats["control_removals"], 1);
  EXPECT_EQ(b.value().stats["control_upserts"], 1);
  EXPECT_EQ(b.value().stats["damage"], nullptr);
  EXPECT_EQ(b.value().stats["reads"], nullptr);
  EXPECT_EQ(b.value().stats["metadata"], true);
  EXPECT_EQ(b.value().stats["kind"], "patch");
  EXPECT_EQ(*b.value().frame.controls,
            json::parse(R"([{"id":"a","enabled":false,"actions":["invoke"]}])"));

  const auto c = s.agent.observe();
  ASSERT_TRUE(c.ok()) << c.error().message;
  EXPECT_EQ(c.value().stats["kind"], "same");
  EXPECT_EQ(c.value().stats["metadata"], false);
  EXPECT_EQ(c.value().stats["control_bytes"], 0);
  EXPECT_EQ(c.value().stats["control_delta"], false);
  EXPECT_EQ(c.value().stats["seq"], 3);
  EXPECT_EQ(c.value().stats["bytes"], third.size());
}

TEST(ObserveStats, WithoutVideoCountsNull) {
  ::json::Reader reader;
  ::json::Element root;
  ASSERT_TRUE(reader.read(R"({"ok":true})", root));
  decoder::Frame frame;
  frame.kind = "same";
  const json stats = agent::observe_stats(::json::Node(root), frame, nullptr, 12, 30, {});
  EXPECT_EQ(stats["video_bytes"], 4);
  EXPECT_EQ(stats["control_bytes"], 0);
  EXPECT_EQ(stats["metadata"], false);
  EXPECT_EQ(stats.size(), 15u);
}

TEST(CompactSize, MatchesTheWriter) {
  for (
      const char* text :
      {R"("plain")", R"("quote \" backslash \\ slash \/")", R"("\b\f\n\r\t\u0001\u001f\u007f")",
       R"("\u00e9\u6587\ud83d\ude00")", R"({"b":1,"a":2,"b":[true,false,null]})",
       R"({"k":1,"k":22,"k":333})",
       R"([-0,0,1.5,1e2,-1e-7,18446744073709551615,-9223372036854775808])",
       R"([18446744073709551616,1e400,0.1,123456789012345678901234567890])",
       R"([[],{},[[]],{"":{}}])",
       R"({"z":1,"y":2,"x":3,"w":4,"v":5,"u":6,"t":7,"s":8,"r":9,"q":10,"p":11,"o":12,"n":13,"m":14,"l":15,"k":16,"z":0})",
       R"("a long text with one escape at the end, past sixteen bytes\n")"}) {
    SCOPED_TRACE(text);
    ::json::Reader reader;
    ::json::Element root;
    ASSERT_TRUE(reader.read(text, root));
    EXPECT_EQ(agent::compact_size(root), ::json::write(::json::to_value(root)).size());
  }
}

TEST(ObservationForms, MetadataAndPng) {
  Observing s;
  Built patch = s.patch();
  s.host->reply(line_of(patch.message, "f2"));
  const auto r = s.agent.observe();
  ASSERT_TRUE(r.ok());
  const agent::Observation& o = r.value();
  const json metadata = o.metadata();
  EXPECT_EQ(
      metadata,
      json({{"controls", kControls},
            {"frame", "f2"},
            {"ok", true},
            {"stats", o.stats},
            {"window", {{"rect", {0, 0, 64, 48}}, {"title", "Synthetic window"}, {"xid", 4242}}}}));

  const auto file = o.png();
  ASSERT_TRUE(file.ok());
  png::Reader reader;
  ASSERT_TRUE(reader.open(file.value()));
  EXPECT_EQ(reader.header().width, 64u);
  EXPECT_EQ(reader.header().height, 48u);
  EXPECT_EQ(reader.header().bit_depth, 8);
  EXPECT_EQ(reader.header().color_type, 6);
  EXPECT_FALSE(reader.header().interlaced);
  std::vector<std::uint8_t> pixels(64 * 48 * 4);
  ASSERT_TRUE(reader.decode(pixels));
  EXPECT_EQ(pixels, patch.picture.rgba());

  agent::Observation broken = o;
  broken.frame.pixels.writable(true).pop_back();
  EXPECT_FALSE(broken.png().ok());
}

std::vector<std::uint8_t> png_pixels(const net::Result<std::vector<std::uint8_t>>& file) {
  png::Reader reader;
  if (!file.ok() || !reader.open(file.value())) return {};
  std::vector<std::uint8_t> pixels(std::size_t{reader.header().width} * reader.header().height * 4);
  if (!reader.decode(pixels)) return {};
  return pixels;
}

// A window tall enough for three strips of the agent's PNG encoder.
TEST(ObservationForms, PngReusesTheAgentsEncodingOfUnchangedRows) {
  Session s;
  standin::FrameEncoder encoder;
  Built full = encoder.full(Picture::screen(64, 2100, 1));
  const std::vector<std::uint8_t> first_pixels = full.picture.rgba();
  s.host->reply(line_of(full.message, "f1"));
  encoder.accept(std::move(full));
  const auto first = s.agent.observe();
  ASSERT_TRUE(first.ok()) << first.error().message;
  ASSERT_TRUE(first.value().png_encoder);
  const png::StripEncoder& strips = *first.value().png_encoder;
  const auto first_png = first.value().png();
  EXPECT_EQ(png_pixels(first_png), first_pixels);
  EXPECT_EQ(strips.last_counts().encoded, 3u);

  Built same = encoder.same();
  s.host->reply(line_of(same.message, "f2"));
  encoder.accept(std::move(same));
  const auto second = s.agent.observe();
  ASSERT_TRUE(second.ok()) << second.error().message;
  EXPECT_EQ(second.value().png().value(), first_png.value());
  EXPECT_EQ(strips.last_counts().reused, 3u);

  Picture next = encoder.picture();
  next.scribble(Rect{5, 3, 20, 10}, 9);
  const Rect rects[] = {{5, 3, 20, 10}};
  Built patch = encoder.patch_lz4(next, rects);
  s.host->reply(line_of(patch.message, "f3"));
  const auto third = s.agent.observe();
  ASSERT_TRUE(third.ok()) << third.error().message;
  EXPECT_EQ(png_pixels(third.value().png()), patch.picture.rgba());
  EXPECT_EQ(strips.last_counts().encoded, 1u);
  EXPECT_EQ(strips.last_counts().reused, 2u);

  // The encoder checks the pixels it is given: an older observation, or one whose picture
  // the caller changed, still gets its own picture.
  EXPECT_EQ(png_pixels(first.value().png()), first_pixels);
  agent::Observation changed = third.value();
  changed.frame.pixels.writable(true)[64 * 4 * 1500] ^= 0xff;  // a copy: third keeps its own
  EXPECT_EQ(png_pixels(changed.png()), changed.frame.pixels);
  EXPECT_EQ(strips.last_counts().encoded, 2u);
}

// observe_controls: the snapshot's checks, and what a good one leaves in the agent.
TEST(ObserveControls, ChecksTheSnapshot) {
  const json base = {{"controls", kControls},
                     {"controls_only", true},
                     {"frame", "S"},
                     {"ok", true},
                     {"window", {{"rect", {-10, -10, 3840, 2160}}, {"title", "T"}, {"xid", 9}}}};
  json many = json::array();
  for (int i = 0; i < 513; ++i) many.push_back({{"id", std::to_string(i)}});
  const std::string ok;  // accepted
  const std::string bad = "invalid_control_snapshot";
  const std::string unsupported = R"({"error":"controls_only_unsupported","ok":false})";
  const struct {
    const char* name;
    std::string pointer;  // JSON pointer of the changed value ("" : none)
    json value;           // discarded: remove the key
    std::string expected;
  } cases[] = {
      {"as is", "", nullptr, ok},
      {"512 controls", "/controls", json(many.begin(), many.end() - 1), ok},
      {"513 controls", "/controls", many, bad},
      {"controls an object", "/controls", json::object(), bad},
      {"no controls", "/controls", json::value_t::discarded, bad},
      {"width 3841", "/window/rect/2", 3841, bad},
      {"width 0", "/window/rect/2", 0, bad},
      {"height 0", "/window/rect/3", 0, bad},
      {"height 2161", "/window/rect/3", 2161, bad},
      {"height 1.5", "/window/rect/3", 1.5, bad},
      {"left beyond 64 bits", "/window/rect/0", 9223372036854775808ull, bad},
      {"left at the 64-bit edge", "/window/rect/0", INT64_MIN, ok},
      {"three-element rect", "/window/rect", json::array({0, 0, 10}), bad},
      {"xid 0", "/window/xid", 0, bad},
      {"xid 1.5", "/window/xid", 1.5, bad},
      {"xid -1", "/window/xid", -1, bad},
      {"xid text", "/window/xid", "9", bad},
      {"title a number", "/window/title", 5, bad},
      {"no window", "/window", json::value_t::discarded, bad},
      {"empty frame", "/frame", "", bad},
      {"frame a number", "/frame", 5, bad},
      {"video present", "/video", nullptr, unsupported},
      {"not controls only", "/controls_only", false, unsupported},
      {"no controls_only", "/controls_only", json::value_t::discarded, unsupported},
      {"preview", "/preview", true, unsupported},
      {"host refusal", "/ok", false, R"({"error":"remote_error","ok":false})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    json reply = base;
    if (!c.pointer.empty()) {
      const json::json_pointer p(c.pointer);
      if (c.value.is_discarded()) {
        reply[p.parent_pointer()].erase(p.back());
      } else {
        reply[p] = c.value;
      }
    }
    Session s;
    const std::string line = ::json::write(reply) + "\n";
    s.host->reply(line, milliseconds(3));
    const auto r = s.agent.observe_controls();
    if (c.expected.empty()) {
      ASSERT_TRUE(r.ok()) << r.error().message;
      EXPECT_EQ(r.value()["controls"], reply["controls"]);
      EXPECT_EQ(r.value()["window"], reply["window"]);
      EXPECT_EQ(r.value()["frame"], "S");
      EXPECT_EQ(r.value()["ok"], true);
      EXPECT_EQ(r.value()["stats"], json({{"bytes", line.size()},
                                          {"kind", "controls"},
                                          {"ms", 3.0},
                                          {"request", s.host->requests[0].size()},
                                          {"video_bytes", 0}}));
      EXPECT_EQ(r.value().size(), 5u);
      EXPECT_EQ(s.agent.frame_id(), "S");
      EXPECT_EQ(s.agent.decoder().window(), reply["window"]);
      EXPECT_EQ(s.agent.decoder().controls(), reply["controls"]);
      EXPECT_EQ(s.agent.decoder().seq(), 0u);
    } else if (c.expected == bad) {
      EXPECT_TRUE(failed_with(r, bad));
    } else {
      ASSERT_TRUE(r.ok());
      EXPECT_EQ(::json::write(r.value()), c.expected);
    }
    if (!c.expected.empty()) {
      EXPECT_FALSE(s.agent.frame_id().has_value());
      EXPECT_TRUE(s.agent.decoder().controls().is_null());
    }
    EXPECT_EQ(s.host->requests[0],
              R"({"controls_only":true,"op":"live","token":")" + kToken + "\"}\n");
  }
  {
    Session s;
    s.host->reply("{\"error\":\"window_unavailable\",\"ok\":false}\n");
    EXPECT_EQ(s.agent.observe_controls().value(),
              json({{"error", "window_unavailable"}, {"ok", false}}));
  }
}

// Numbers as a host may write them: -0 is an integer literal (the integer 0), and numbers
// beyond the double range are read as the nearest finite double, as in the statistics.
TEST(ObserveControls, NumbersAsTheHostWritesThem) {
  const double max = std::numeric_limits<double>::max();
  const struct {
    const char* rect;
    const char* xid;
    const char* extra;  // a control's "n"
    bool accepted;
    double n;
  } cases[] = {
      {"[-0,-0,8,8]", "9", "1", true, 1},
      {"[ -0 , 0,8,8]", "9", "1e400", true, max},
      {"[0,0,8,8]", "9", "-1e400", true, -max},
      {"[0,0,8,8]", "9", "123456789012345678901234567890", true, 1.2345678901234568e29},
      {"[0,0,8,-0]", "9", "1", false, 0},
      {"[-0.5,0,8,8]", "9", "1", false, 0},
      {"[1e400,0,8,8]", "9", "1", false, 0},
      {"[0,0,8,8]", "-0", "1", false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.rect) + " " + c.xid + " " + c.extra);
    Session s;
    s.host->reply(std::string(R"({"controls":[{"id":"a","n":)") + c.extra +
                  R"(}],"controls_only":true,"frame":"S","ok":true,"window":{"rect":)" + c.rect +
                  R"(,"title":"T","xid":)" + c.xid + "}}\n");
    const auto r = s.agent.observe_controls();
    if (!c.accepted) {
      EXPECT_TRUE(failed_with(r, "invalid_control_snapshot"));
      continue;
    }
    ASSERT_TRUE(r.ok()) << r.error().message;
    EXPECT_EQ(r.value()["controls"][0]["n"].get<double>(), c.n);
    EXPECT_EQ(s.agent.frame_id(), "S");
  }
}

TEST(ObserveControls, TheSnapshotCanBeActedOnAndTheNextObservationIsFull) {
  Observing s;  // a frame decoded first: the snapshot replaces it
  s.host->reply(line_of(json{{"controls", kControls},
                             {"controls_only", true},
                             {"ok", true},
                             {"window", {{"rect", {0, 0, 64, 48}}, {"title", "T"}, {"xid", 9}}}},
                        "S"));
  s.host->reply("{\"ok\":true}\n");
  s.host->reply("{\"error\":\"busy\",\"ok\":false}\n");
  ASSERT_TRUE(s.agent.observe_controls().ok());
  EXPECT_EQ(s.agent.decoder().seq(), 0u);
  EXPECT_EQ(s.agent.act("S", "a", "invoke", std::nullopt).value(), json::parse(R"({"ok":true})"));
  EXPECT_EQ(
      s.host->requests[2],
      ::json::write(json{
          {"frame", "S"}, {"id", "a"}, {"op", "invoke"}, {"token", kToken}, {"value", nullptr}}) +
          "\n");
  EXPECT_TRUE(failed_with(s.agent.observe(), "busy"));
  EXPECT_EQ(s.host->requests[3], request_with_base(nullptr));
}

}  // namespace
}  // namespace agent_test
