// Input entries replayed on a recording sink: what each kind does, and what is refused
// before anything happens.
#include "host/input_replay.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/control_seat.h"
#include "host/held_input.h"
#include "recording_sink.h"

namespace {

using host::InputRefusal;
using nlohmann::json;

using hosttest::Recorder;

const host::ShareArea kArea{100, 50, 640, 480};

std::vector<std::string> run(const json& entry) {
  Recorder sink;
  const auto status = host::replay(entry, kArea, true, sink);
  EXPECT_TRUE(status.ok()) << entry.dump();
  return sink.events;
}

using Events = std::vector<std::string>;

TEST(InputReplay, EveryKind) {
  struct Case {
    json entry;
    Events events;
  };
  const Case cases[] = {
      {{{"kind", "move"}, {"x", 0}, {"y", 0}}, {"move 100,50"}},
      {{{"kind", "down"}, {"x", 639}, {"y", 479}}, {"move 739,529", "button 1 down"}},
      {{{"kind", "dragMove"}, {"x", 5}, {"y", 6}}, {"move 105,56"}},
      {{{"kind", "up"}, {"x", 5}, {"y", 6}}, {"move 105,56", "button 1 up"}},
      {{{"kind", "click"}, {"x", 1}, {"y", 2}, {"button", "right"}, {"count", 1}},
       {"move 101,52", "button 3 down", "button 3 up"}},
      {{{"kind", "click"}, {"x", 1}, {"y", 2}, {"button", "left"}, {"count", 2}},
       {"move 101,52", "button 1 down", "button 1 up", "button 1 down", "button 1 up"}},
      {{{"kind", "second"}, {"x", 1}, {"y", 2}}, {"move 101,52", "button 1 down", "button 1 up"}},
      {{{"kind", "scroll"}, {"x", 1}, {"y", 2}, {"dy", -240}},
       {"move 101,52", "button 4 down", "button 4 up", "button 4 down", "button 4 up"}},
      {{{"kind", "scroll"}, {"x", 1}, {"y", 2}, {"dy", 3}},
       {"move 101,52", "button 5 down", "button 5 up"}},
      {{{"kind", "drag"}, {"x", 1}, {"y", 2}, {"toX", 30}, {"toY", 40}},
       {"move 101,52", "button 1 down", "move 130,90", "button 1 up"}},
      {{{"kind", "key"}, {"key", "enter"}}, {"sym ff0d down", "sym ff0d up"}},
      {{{"kind", "key"}, {"key", "escape"}}, {"sym ff1b down", "sym ff1b up"}},
      {{{"kind", "text"}, {"text", "aé中"}},
       {"sym 61 down", "sym 61 up", "sym e9 down", "sym e9 up", "sym 1004e2d down",
        "sym 1004e2d up"}},
      {{{"kind", "physical"}, {"usage", 4}, {"shift", true}},
       {"sym ffe1 down", "code 30 down", "code 30 up", "sym ffe1 up"}},
      {{{"kind", "physical"}, {"usage", 99}, {"shift", false}}, {"code 83 down", "code 83 up"}},
      {{{"kind", "shortcut"}, {"key", "c"}},
       {"sym ffe3 down", "sym 63 down", "sym 63 up", "sym ffe3 up"}},
      {{{"kind", "shortcut"}, {"key", "space"}},
       {"sym ffe3 down", "sym 20 down", "sym 20 up", "sym ffe3 up"}},
      {{{"kind", "switchIme"}}, {"sym ffe3 down", "sym 20 down", "sym 20 up", "sym ffe3 up"}},
  };
  for (const Case& c : cases) EXPECT_EQ(run(c.entry), c.events) << c.entry.dump();
}

TEST(InputReplay, RefusalsDoNothing) {
  struct Case {
    json entry;
    bool control;
    InputRefusal refusal;
  };
  const Case cases[] = {
      {{{"kind", "move"}, {"x", 1}, {"y", 1}}, false, InputRefusal::read_only},
      {{{"kind", "move"}, {"x", 640}, {"y", 1}}, true, InputRefusal::outside},
      {{{"kind", "move"}, {"x", 1}, {"y", 480}}, true, InputRefusal::outside},
      {{{"kind", "move"}, {"x", -1}, {"y", 1}}, true, InputRefusal::outside},
      {{{"kind", "drag"}, {"x", 1}, {"y", 1}, {"toX", 1}, {"toY", 999}},
       true,
       InputRefusal::outside},
      {{{"kind", "click"}, {"x", 1}, {"y", 1}, {"button", "middle"}, {"count", 1}},
       true,
       InputRefusal::invalid_entry},
      {{{"kind", "click"}, {"x", 1}, {"y", 1}, {"button", "left"}, {"count", 3}},
       true,
       InputRefusal::invalid_entry},
      {{{"kind", "scroll"}, {"x", 1}, {"y", 1}, {"dy", 0}}, true, InputRefusal::invalid_entry},
      {{{"kind", "scroll"}, {"x", 1}, {"y", 1}, {"dy", 601}}, true, InputRefusal::invalid_entry},
      {{{"kind", "scroll"}, {"x", 1}, {"y", 1}, {"dy", UINT64_MAX}},
       true,
       InputRefusal::invalid_entry},
      {{{"kind", "scroll"}, {"x", 1}, {"y", 1}, {"dy", std::uint64_t{1} << 63}},
       true,
       InputRefusal::invalid_entry},
      {{{"kind", "key"}, {"key", "home"}}, true, InputRefusal::invalid_entry},
      {{{"kind", "text"}, {"text", ""}}, true, InputRefusal::invalid_entry},
      {{{"kind", "text"}, {"text", std::string(33, 'a')}}, true, InputRefusal::invalid_entry},
      {{{"kind", "text"}, {"text", "a\nb"}}, true, InputRefusal::invalid_entry},
      {{{"kind", "text"}, {"text", "\xC3"}}, true, InputRefusal::invalid_entry},
      {{{"kind", "physical"}, {"usage", 50}, {"shift", false}}, true, InputRefusal::invalid_entry},
      {{{"kind", "physical"}, {"usage", 65540}, {"shift", false}},
       true,
       InputRefusal::invalid_entry},
      {{{"kind", "shortcut"}, {"key", "q"}}, true, InputRefusal::invalid_entry},
      {{{"kind", "clipRead"}}, true, InputRefusal::invalid_entry},
      {json::array(), true, InputRefusal::invalid_entry},
  };
  for (const Case& c : cases) {
    Recorder sink;
    const auto status = host::replay(c.entry, kArea, c.control, sink);
    ASSERT_FALSE(status.ok()) << c.entry.dump();
    EXPECT_EQ(status.error(), c.refusal) << c.entry.dump();
    EXPECT_TRUE(sink.events.empty()) << c.entry.dump();
  }
  Recorder broken;
  broken.failing = true;
  EXPECT_EQ(host::replay({{"kind", "key"}, {"key", "tab"}}, kArea, true, broken).error(),
            InputRefusal::failed);
}

TEST(InputReplay, PhysicalKeysFollowThePosition) {
  EXPECT_EQ(host::linuxKeyCode(4), 30);    // a
  EXPECT_EQ(host::linuxKeyCode(29), 44);   // z
  EXPECT_EQ(host::linuxKeyCode(39), 11);   // 0
  EXPECT_EQ(host::linuxKeyCode(44), 57);   // space
  EXPECT_EQ(host::linuxKeyCode(56), 53);   // slash
  EXPECT_EQ(host::linuxKeyCode(75), 104);  // page up
  EXPECT_EQ(host::linuxKeyCode(84), 98);   // keypad divide
  for (const std::uint32_t none : {0u, 3u, 50u, 57u, 74u, 76u, 100u}) {
    EXPECT_EQ(host::linuxKeyCode(none), 0) << none;
  }
  EXPECT_EQ(host::wheelClicks(1), 1);
  EXPECT_EQ(host::wheelClicks(179), 1);
  EXPECT_EQ(host::wheelClicks(180), 2);
  EXPECT_EQ(host::wheelClicks(-600), 5);
}

TEST(HeldInput, LetsGoOfWhatWasLeftPressed) {
  Recorder sink;
  host::HeldInput held(sink);
  // A drag left down, a shifted key whose release was lost, a click that came back up.
  ASSERT_TRUE(host::replay({{"kind", "down"}, {"x", 1}, {"y", 2}}, kArea, true, held).ok());
  ASSERT_TRUE(held.keysym(host::keysym::kShiftL, true));
  ASSERT_TRUE(held.physicalKey(30, true));
  ASSERT_TRUE(
      host::replay({{"kind", "click"}, {"x", 1}, {"y", 2}, {"button", "right"}, {"count", 1}},
                   kArea, true, held)
          .ok());
  sink.take();
  EXPECT_TRUE(held.holdsAny());
  held.releaseAll();
  EXPECT_EQ(sink.take(), (Events{"code 30 up", "sym ffe1 up", "button 1 up"}));
  EXPECT_FALSE(held.holdsAny());
  held.releaseAll();
  EXPECT_TRUE(sink.take().empty());
  // What went up of itself is not released again.
  ASSERT_TRUE(
      host::replay({{"kind", "physical"}, {"usage", 4}, {"shift", true}}, kArea, true, held).ok());
  sink.take();
  held.releaseAll();
  EXPECT_TRUE(sink.take().empty());
}

TEST(ControlSeat, TheFirstControlsUntilItLeavesOrIdles) {
  using namespace std::chrono_literals;
  host::ControlSeat seat(10s);
  const host::ControlSeat::Clock::time_point t0{};
  std::optional<std::uint64_t> displaced;
  EXPECT_TRUE(seat.take(1, t0, displaced));
  EXPECT_FALSE(seat.take(2, t0 + 1s, displaced));
  EXPECT_TRUE(seat.take(1, t0 + 9s, displaced));    // still sending: keeps it
  EXPECT_FALSE(seat.take(2, t0 + 18s, displaced));  // 9 s after its last input
  EXPECT_EQ(displaced, std::nullopt);
  EXPECT_TRUE(seat.take(2, t0 + 19s, displaced));  // 10 s idle: passes on
  EXPECT_EQ(displaced, 1u);
  EXPECT_FALSE(seat.take(1, t0 + 20s, displaced));
  seat.leave(1);  // not the holder: nothing changes
  EXPECT_EQ(seat.holder(), 2u);
  seat.leave(2);
  EXPECT_TRUE(seat.take(3, t0 + 21s, displaced));
  EXPECT_EQ(displaced, std::nullopt);
}

}  // namespace
