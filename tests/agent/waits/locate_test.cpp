/*
 * Checks how `locate` finds a rectangle of an earlier frame again in the window's current picture,
 * and with which code it refuses. A test queues replies on the scripted window, observes once to
 * get the base frame with sequence number 1, then queues the reply that `locate` will fetch for
 * itself. Replies are taken in order, so they must be queued before the call that reads them.
 * Results are compared as whole JSON values, so an extra or missing field fails too.
 */
#include <gtest/gtest.h>

#include "scripted_window.h"

namespace {

using agent_test::Session;
using Json = nlohmann::json;
using waits_test::as_read;
using waits_test::ScriptedWindow;

// Starts a test with one 160 × 120 frame observed and one request sent. `s` must stay declared
// before `w`, which keeps a reference to it.
struct Observed {
  Observed() : w(s, 160, 120) {
    w.full();
    EXPECT_TRUE(s.agent.observe());
  }
  Session s;
  ScriptedWindow w;
};

Json refusal(const char* code) { return {{"error", code}, {"ok", false}}; }

TEST(Locate, RefusalsBeforeObserving) {
  {
    Session s;
    EXPECT_EQ(s.agent.locate(as_read({{"base", 0}, {"template", {0, 0, 8, 8}}})).value(),
              refusal("stale_base"));
  }
  // The base is judged first: without one the answer is "stale_base", while a missing template is
  // "invalid_query". Sides of 7 and 129 pixels are refused, and so is a template reaching column
  // 166 of a frame 160 wide.
  const std::pair<Json, const char*> cases[] = {
      {{{"template", {0, 0, 16, 16}}}, "stale_base"},
      {{{"base", 2}, {"template", {0, 0, 16, 16}}}, "stale_base"},
      {{{"base", 1}}, "invalid_query"},
      {{{"base", 1}, {"template", {0, 0, 16, 16}}, {"x", 1}}, "invalid_query"},
      {{{"base", 1}, {"template", {0, 0, 7, 20}}}, "invalid_template"},
      {{{"base", 1}, {"template", {0, 0, 129, 10}}}, "invalid_template"},
      {{{"base", 1}, {"template", {150, 0, 16, 16}}}, "invalid_template"},
      {{{"base", 1}, {"template", {0, 0, 16, 16}}, {"region", "centre"}}, "invalid_region"},
  };
  for (const auto& [args, code] : cases) {
    Observed o;
    EXPECT_EQ(o.s.agent.locate(as_read(args)).value(), refusal(code)) << args;
    // The one request is the fixture's observation; these refusals are decided without asking the
    // host.
    EXPECT_EQ(o.s.host->requests.size(), 1u);
  }
  Observed o;
  // Read straight from text so that 1.0 stays a floating-point number: it equals the sequence
  // number but is not accepted as one.
  EXPECT_EQ(o.s.agent.locate(*json::read_value(R"({"base":1.0,"template":[0,0,16,16]})")).value(),
            refusal("stale_base"));
}

// A flat grey picture with a 24 × 16 pattern at (px, py), its channels shifted by `shift`.
standin::Picture with_pattern(std::vector<std::pair<std::uint32_t, std::uint32_t>> places,
                              int shift = 0) {
  standin::Picture p{160, 120, std::vector<std::uint8_t>(160 * 120 * 3, 100)};
  for (const auto& [px, py] : places) {
    for (std::uint32_t y = 0; y < 16; ++y) {
      for (std::uint32_t x = 0; x < 24; ++x) {
        std::uint8_t* q = &p.rgb[((py + y) * 160 + px + x) * 3];
        // `v` runs from 20 to 219, so shifts up to 20 stay within a byte and move each channel by
        // exactly `shift`, without wrapping.
        const int v = static_cast<int>((x * 37 + y * 11) % 200 + 20) + shift;
        q[0] = static_cast<std::uint8_t>(v);
        q[1] = static_cast<std::uint8_t>(255 - v);
        q[2] = static_cast<std::uint8_t>(static_cast<int>((x * 5 + y * 3) % 128) + shift);
      }
    }
  }
  return p;
}

TEST(Locate, FindsMovedContentAndRefusesUncertainOnes) {
  struct Case {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> places;
    int shift;
    Json expected;
  };
  // An exact copy elsewhere is found with error 0, in the frame `locate` fetched (sequence number
  // 2). Channels off by 10 are already too uncertain, and two exact copies cannot be told apart.
  const Case cases[] = {
      {{{60, 70}},
       0,
       {{"base", 1},
        {"max_channel_error", 0},
        {"ok", true},
        {"rect", {60, 70, 24, 16}},
        {"seq", 2}}},
      {{{60, 70}}, 10, refusal("low_confidence")},
      {{{60, 70}}, 20, refusal("low_confidence")},
      {{{20, 30}, {100, 90}}, 0, refusal("ambiguous_image")},
  };
  for (const Case& c : cases) {
    Session s;
    ScriptedWindow w(s, 160, 120);
    w.start_with(with_pattern({{20, 30}}));
    w.full();
    ASSERT_TRUE(s.agent.observe());
    w.show(with_pattern(c.places, c.shift), {{0, 0, 160, 120}});
    EXPECT_EQ(s.agent.locate(as_read({{"base", 1}, {"template", {20, 30, 24, 16}}})).value(),
              c.expected);
    // Even a successful search leaves no current frame id behind.
    EXPECT_FALSE(s.agent.frame_id());
  }
  standin::Picture flat{160, 120, std::vector<std::uint8_t>(160 * 120 * 3, 7)};
  Session s2;
  ScriptedWindow w2(s2, 160, 120);
  w2.start_with(flat);
  // No second reply is queued, so the low contrast has to be found in the observed frame itself.
  w2.full();
  ASSERT_TRUE(s2.agent.observe());
  EXPECT_EQ(s2.agent.locate(as_read({{"base", 1}, {"template", {0, 0, 16, 16}}})).value(),
            refusal("low_contrast"));
}

TEST(Locate, RegionSmallerThanTheTemplateAndWindowChanges) {
  {
    Session s;
    ScriptedWindow w(s, 160, 120);
    w.start_with(with_pattern({{20, 30}}));
    w.full();
    ASSERT_TRUE(s.agent.observe());
    w.same();
    EXPECT_EQ(s.agent
                  .locate(as_read(
                      {{"base", 1}, {"template", {20, 30, 10, 10}}, {"region", {0, 0, 100, 5}}}))
                  .value(),
              refusal("invalid_region"));
    EXPECT_EQ(s.host->requests.size(), 2u);  // decided after the new observation
  }
  {
    Session s;
    ScriptedWindow w(s, 160, 120);
    w.start_with(with_pattern({{20, 30}}));
    w.full();
    ASSERT_TRUE(s.agent.observe());
    // The picture stays the same and still holds the pattern; the new window id alone causes the
    // refusal.
    w.xid = 5;
    w.same();
    EXPECT_EQ(s.agent.locate(as_read({{"base", 1}, {"template", {20, 30, 24, 16}}})).value(),
              refusal("window_changed"));
  }
}

}  // namespace
