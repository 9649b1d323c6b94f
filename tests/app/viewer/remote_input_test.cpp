// The input queue on a virtual clock: click and drag timing, double clicks, hover and
// drag coalescing, scroll rounding, the queue limits and disarm.
#include "app/viewer/remote_input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/net/manual_clock.h"

namespace viewer {
namespace {

// Drives the input queue on a manual clock and compares what it drains, as JSON text, with the
// exact entries expected. The tests arm the queue, set the frame flags, feed pointer calls,
// advance the clock and drain. Two set-ups recur: live input, where a press and its motions are
// sent as they happen, and whole drags, where a left click is held back until a double click is
// ruled out. Draining empties the queue, so each check sees just what was added since the previous
// one.
class RemoteInputTest : public testing::Test {
 protected:
  void live() {
    input.arm();
    // The second flag is what separates this set-up from wholeDrag(): with it a click leaves at
    // once and a drag is sent as "down", "dragMove" and "up".
    input.setFrameFlags(true, true, false);
  }
  void wholeDrag() {
    input.arm();
    input.setFrameFlags(true, false, false);
  }
  // One drain as a JSON array, keys in their written order.
  std::string take(std::size_t max = RemoteInput::kMaxDrain) {
    InputEntry all = InputEntry::array();
    for (InputEntry& e : input.drain(max)) all.push_back(std::move(e));
    return all.dump();
  }
  void fill(std::size_t n) {
    // Scrolls at one point are not merged, so n calls take n places until the limit is reached.
    for (std::size_t i = 0; i < n; ++i) input.scroll({1, 1}, 1);
  }

  // The clock and the counter stand before the input, which is built with a reference to the clock
  // and a callback that changes the counter; members are constructed in this order and destroyed
  // in reverse.
  timing::ManualClock clock;
  int wakes = 0;
  RemoteInput input{clock, [this] { ++wakes; }};
};

TEST_F(RemoteInputTest, WholeDragTaps) {
  struct Tap {
    int after;  // ms since the previous tap
    double x, y;
    bool right;
  };
  struct Case {
    const char* name;
    std::vector<Tap> taps;
    const char* atOnce;  // drained after each tap
    const char* later;   // drained 280 ms after the last tap
  };
  // A left tap pairs with the one before it if it comes less than 280 ms later and lies near
  // enough: 4 px pairs, 6 px does not. In the 6 px case the second tap pushes out the held first
  // one at once and is then held itself. Positions lose their fraction, so 10.7, 20.2 becomes 10,
  // 20.
  const Case cases[] = {
      {"single tap waits 280 ms",
       {{0, 10.7, 20.2, false}},
       "[]",
       R"([{"kind":"click","x":10,"y":20,"button":"left","count":1}])"},
      {"second tap 4 px away is a double click at once",
       {{0, 10, 20, false}, {200, 14, 20, false}},
       R"([{"kind":"click","x":10,"y":20,"button":"left","count":2}])",
       "[]"},
      {"second tap 6 px away is a new click",
       {{0, 10, 20, false}, {200, 16, 20, false}},
       R"([{"kind":"click","x":10,"y":20,"button":"left","count":1}])",
       R"([{"kind":"click","x":16,"y":20,"button":"left","count":1}])"},
      {"second tap after the window is a new click",
       {{0, 10, 20, false}, {280, 10, 20, false}},
       R"([{"kind":"click","x":10,"y":20,"button":"left","count":1}])",
       R"([{"kind":"click","x":10,"y":20,"button":"left","count":1}])"},
      {"right taps go at once and never double",
       {{0, 10, 20, true}, {50, 10, 20, true}},
       R"([{"kind":"click","x":10,"y":20,"button":"right","count":1},)"
       R"({"kind":"click","x":10,"y":20,"button":"right","count":1}])",
       "[]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new queue per case keeps a held tap from pairing with the next case's first tap, since the
    // clock runs on across cases.
    RemoteInput fresh(clock, [] {});
    fresh.arm();
    fresh.setFrameFlags(true, false, false);
    InputEntry atOnce = InputEntry::array();
    for (const Tap& tap : c.taps) {
      // Time moves before the tap, so with 280 ms between taps the first click's timer has already
      // fired and the second tap finds nothing to pair with.
      clock.advance(tap.after);
      fresh.click({tap.x, tap.y}, tap.right);
      for (InputEntry& e : fresh.drain()) atOnce.push_back(e);
    }
    EXPECT_EQ(atOnce.dump(), c.atOnce);
    // 279 ms and then 1 ms pin the end of the wait: nothing may come out before the full 280 ms.
    clock.advance(279);
    EXPECT_EQ(fresh.drain().size(), 0u);
    clock.advance(1);
    InputEntry rest = InputEntry::array();
    for (InputEntry& e : fresh.drain()) rest.push_back(e);
    EXPECT_EQ(rest.dump(), c.later);
  }
}

// In live mode the first click has already left, so it can't be turned into a count of 2; a
// matching click follows as a "second" entry instead. The offset 3, 4 gives a distance of 5 px,
// which still counts as near.
TEST_F(RemoteInputTest, LiveClicksAndSecondClick) {
  live();
  input.click({10, 10});
  EXPECT_EQ(take(), R"([{"kind":"click","x":10,"y":10,"button":"left","count":1}])");
  clock.advance(200);
  input.click({13, 14});  // exactly 5 px away
  EXPECT_EQ(take(), R"([{"kind":"second","x":13,"y":14}])");
  clock.advance(10);
  // Only 10 ms later and on the same spot, yet a plain click, because the pair before it is
  // complete.
  input.click({13, 14});  // a third click starts over
  EXPECT_EQ(take(), R"([{"kind":"click","x":13,"y":14,"button":"left","count":1}])");
  clock.advance(280);  // window closed
  input.click({13, 14});
  EXPECT_EQ(take(), R"([{"kind":"click","x":13,"y":14,"button":"left","count":1}])");
  clock.advance(100);
  input.click({19, 14});  // 6 px away
  EXPECT_EQ(take(), R"([{"kind":"click","x":19,"y":14,"button":"left","count":1}])");
}

TEST_F(RemoteInputTest, PressBecomesClickOrDrag) {
  struct Case {
    double dx;
    const char* expected;
  };
  // The drag threshold is 3 px. At 2.9 px the press stays a click and takes the release position,
  // 102.9 cut to 102. At 3.0 px "down" is sent for the original press point, 100, and the motion
  // follows as "dragMove" to 103.
  const Case cases[] = {
      {2.9, R"([{"kind":"click","x":102,"y":50,"button":"left","count":1}])"},
      {3.0, R"([{"kind":"down","x":100,"y":50},{"kind":"dragMove","x":103,"y":50},)"
            R"({"kind":"up","x":103,"y":50}])"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dx);
    RemoteInput fresh(clock, [] {});
    fresh.arm();
    fresh.setFrameFlags(true, true, false);
    fresh.press(1, {100, 50});
    fresh.motion(1, {100 + c.dx, 50});
    fresh.release(1, QPointF{100 + c.dx, 50});
    InputEntry out = InputEntry::array();
    for (InputEntry& e : fresh.drain()) out.push_back(e);
    EXPECT_EQ(out.dump(), c.expected);
  }
}

TEST_F(RemoteInputTest, HeldDragRepeatsOneDragMoveAtTheTail) {
  live();
  input.press(7, {10, 10});
  input.motion(7, {20, 10});
  input.motion(8, {90, 90});  // another pointer: ignored
  // Replaces the position of the "dragMove" still waiting at 20, so fast motion does not lengthen
  // the queue.
  input.motion(7, {30, 10});
  EXPECT_TRUE(input.dragRepeating());
  EXPECT_EQ(input.waiting(), 2u);  // "down" and one "dragMove"
  clock.advance(380);
  // The repeat adds nothing while a "dragMove" is still waiting at the tail.
  EXPECT_EQ(input.waiting(), 2u);
  EXPECT_EQ(take(), R"([{"kind":"down","x":10,"y":10},{"kind":"dragMove","x":30,"y":10}])");
  clock.advance(380);
  // Two advances after the drain still leave one entry, since a further repeat finds the earlier
  // one undrained.
  clock.advance(380);
  EXPECT_EQ(take(), R"([{"kind":"dragMove","x":30,"y":10}])");
  input.cancelPointer();  // focus lost: "up" at the last position
  EXPECT_FALSE(input.dragRepeating());
  EXPECT_EQ(take(), R"([{"kind":"up","x":30,"y":10}])");
  // The repeat timer must have ended with the drag, or it would queue a "dragMove" after the "up".
  clock.advance(1000);
  EXPECT_FALSE(input.pending());
}

// A press queues nothing until it moves far enough or is released, so cancelling it here needs no
// "up".
TEST_F(RemoteInputTest, PressWithoutMotionCancelledSendsNothing) {
  live();
  input.press(1, {10, 10});
  input.cancelPointer();
  EXPECT_FALSE(input.pending());
  input.click({10, 10});  // the pointer is free again
  EXPECT_EQ(input.waiting(), 1u);
}

// The start point is used up by the next drag() even when that drag has no length, which is why
// the last call, though it moves, sends nothing.
TEST_F(RemoteInputTest, WholeDragGesture) {
  wholeDrag();
  input.setPressAt(QPointF{5.5, 6.5});
  input.drag(QPointF{40.9, 41.1});
  input.setPressAt(QPointF{5, 5});
  input.drag(QPointF{5, 5});  // no movement: nothing
  input.drag(QPointF{9, 9});  // start already consumed
  EXPECT_EQ(take(), R"([{"kind":"drag","x":5,"y":6,"toX":40,"toY":41}])");
}

TEST_F(RemoteInputTest, HoverIsOneSlotSentAtDrain) {
  wholeDrag();
  input.move({1, 1});
  input.move({2.5, 3.5});
  // Both moves wake the owner, though the second just overwrites the slot; the slot counts as
  // pending but not as waiting.
  EXPECT_EQ(wakes, 2);
  EXPECT_TRUE(input.pending());
  EXPECT_EQ(input.waiting(), 0u);
  EXPECT_EQ(take(), R"([{"kind":"move","x":2,"y":3}])");
  EXPECT_FALSE(input.pending());

  // A hover does not fit into a full batch: it stays in its slot for the next drain.
  fill(8);
  input.move({4, 4});
  // The eight scrolls fill the batch, so the hover at 4, 4 is left over and then overwritten by 5,
  // 5.
  EXPECT_EQ(input.drain().size(), 8u);
  input.move({5, 5});
  EXPECT_EQ(take(), R"([{"kind":"move","x":5,"y":5}])");

  // Not while a drag start is set; not during a held-back click.
  input.move({6, 6});
  input.setPressAt(QPointF{5, 5});
  EXPECT_FALSE(input.pending());
  EXPECT_EQ(take(), "[]");
  input.setPressAt(std::nullopt);
  input.click({6, 6});
  input.move({7, 7});
  EXPECT_EQ(take(), "[]");
}

TEST_F(RemoteInputTest, ScrollRounding) {
  struct Case {
    double dy;
    const char* expected;
  };
  // Halves round away from zero, 0.5 to 1 and -2.5 to -3, and a result of 0 queues nothing. The
  // amount is held within 600 either way; the limit has to apply before any conversion to an
  // integer, as -1e300 fits no integer type.
  const Case cases[] = {
      {0.4, "[]"},
      {-0.4, "[]"},
      {0.5, R"([{"kind":"scroll","x":3,"y":4,"dy":1}])"},
      {-2.5, R"([{"kind":"scroll","x":3,"y":4,"dy":-3}])"},
      {1000.6, R"([{"kind":"scroll","x":3,"y":4,"dy":600}])"},
      {-1e300, R"([{"kind":"scroll","x":3,"y":4,"dy":-600}])"},
  };
  input.arm();  // scrolls work in window scope too
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dy);
    input.scroll({3.9, 4.1}, c.dy);
    EXPECT_EQ(take(), c.expected);
  }
}

TEST_F(RemoteInputTest, QueueLimitsAndDrainSize) {
  live();
  fill(40);
  // Of 40 scrolls 32 are kept; the surplus is dropped without touching the entries already
  // waiting.
  EXPECT_EQ(input.waiting(), 32u);
  input.click({1, 1});
  input.shortcut("c");
  EXPECT_EQ(input.waiting(), 32u);
  EXPECT_EQ(input.drain().size(), 8u);
  EXPECT_EQ(input.waiting(), 24u);

  // A press needs fewer than 30 waiting; the drag it starts is then not limited.
  fill(6);
  input.press(1, {0, 0});
  input.motion(1, {10, 0});
  EXPECT_EQ(input.waiting(), 30u);
  input.release(1, std::nullopt);
  input.drain(2);
  input.press(1, {0, 0});
  input.motion(1, {10, 0});
  input.release(1, QPointF{10, 0});
  EXPECT_EQ(input.waiting(), 31u);  // "down", "dragMove" and "up" beyond 30
}

// A later input forces out the held click first, so the order of the user's actions is kept; its
// timer must then not send it a second time.
TEST_F(RemoteInputTest, HeldBackClickPrecedesLaterInput) {
  wholeDrag();
  input.click({10, 10});
  input.scroll({10, 10}, 1);
  EXPECT_EQ(take(), R"([{"kind":"click","x":10,"y":10,"button":"left","count":1},)"
                    R"({"kind":"scroll","x":10,"y":10,"dy":1}])");
  clock.advance(1000);
  EXPECT_FALSE(input.pending());
}

TEST_F(RemoteInputTest, DisarmReleasesTheDrainedButton) {
  live();
  input.press(1, {10, 10});
  input.motion(1, {20, 10});
  EXPECT_EQ(take(), R"([{"kind":"down","x":10,"y":10},{"kind":"dragMove","x":20,"y":10}])");
  input.motion(1, {40, 10});  // queued, never drained
  // The queued move to 40 is discarded, so the "up" goes to 20, the last position that was
  // drained.
  input.disarm(true);
  EXPECT_FALSE(input.armed());
  EXPECT_FALSE(input.dragRepeating());
  EXPECT_EQ(take(), R"([{"kind":"up","x":20,"y":10}])");
  input.disarm(true);  // the "up" released it
  EXPECT_EQ(take(), "[]");

  live();
  input.press(1, {10, 10});
  input.motion(1, {20, 10});
  // Drains the "down", so that a button is held when disarm(false) is called; without this there
  // would be nothing to forget.
  take();
  input.disarm(false);
  EXPECT_EQ(take(), "[]");
  input.arm();
  input.disarm(true);  // the button was forgotten
  EXPECT_EQ(take(), "[]");

  // A held-back click is lost; no timer fires afterwards.
  wholeDrag();
  input.click({1, 1});
  input.disarm(true);
  clock.advance(1000);
  EXPECT_FALSE(input.pending());
}

TEST_F(RemoteInputTest, IgnoredWhenNotArmed) {
  // All flags are on, so the missing arm() alone accounts for the ignored calls; they must not
  // wake the owner either.
  input.setFrameFlags(true, true, true);
  input.click({1, 1});
  input.scroll({1, 1}, 5);
  input.move({1, 1});
  input.press(1, {1, 1});
  input.shortcut("c");
  input.switchIme();
  EXPECT_FALSE(input.pending());
  EXPECT_EQ(wakes, 0);
}

}  // namespace
}  // namespace viewer
