// The virtual clock's firing order, and the Qt clock's timers on a real event loop.
#include "app/net/manual_clock.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>

#include <string>

#include "app/net/ui_clock.h"

namespace timing {
namespace {

TEST(ManualClock, FiresDueTimersInTimeOrder) {
  ManualClock clock;
  std::string log;
  auto once = clock.timer(false, [&] { log += "o" + std::to_string(clock.now()) + " "; });
  // Declared before it is assigned because the callback captures it by reference to stop itself.
  std::unique_ptr<UiTimer> repeat;
  repeat = clock.timer(true, [&] {
    log += "r" + std::to_string(clock.now()) + " ";
    if (clock.now() >= 300) repeat->stop();
  });
  once->start(250);
  repeat->start(100);
  clock.advance(99);
  EXPECT_EQ(log, "");
  // Moves from 99 to 1099 in one step, yet each callback sees its own due time as now: 100, 200,
  // 250 and 300. The repeating timer stops itself at 300.
  clock.advance(1000);
  EXPECT_EQ(log, "r100 r200 o250 r300 ");
  EXPECT_EQ(clock.now(), 1099);
  EXPECT_FALSE(once->active());
  EXPECT_FALSE(repeat->active());

  // A callback may destroy its own timer; a restarted timer counts from now.
  std::unique_ptr<UiTimer> self;
  self = clock.timer(false, [&] { self.reset(); });
  self->start(5);
  once->start(10);
  clock.advance(3);
  // The first start at 1099 was due at 1109. Restarting at 1102 moves that to 1112, so the timer
  // is still active at 1111 and fires with the last step.
  once->start(10);
  clock.advance(9);
  EXPECT_EQ(self, nullptr);
  EXPECT_TRUE(once->active());
  clock.advance(1);
  EXPECT_FALSE(once->active());
}

TEST(QtClock, TimersFireOnTheEventLoop) {
  int single = 0;
  int repeated = 0;
  auto once = qtClock().timer(false, [&] { ++single; });
  std::unique_ptr<UiTimer> repeat;
  repeat = qtClock().timer(true, [&] {
    if (++repeated == 3) repeat->stop();
  });
  const std::int64_t start = qtClock().now();
  once->start(1);
  repeat->start(1);
  EXPECT_TRUE(once->active());
  QElapsedTimer guard;
  guard.start();
  // Waits in slices of 50 ms and gives up after ten seconds, so a timer that does not fire fails
  // the test instead of hanging it.
  while ((single == 0 || repeat->active()) && guard.elapsed() < 10000)
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  EXPECT_EQ(single, 1);
  EXPECT_EQ(repeated, 3);
  EXPECT_FALSE(once->active());
  EXPECT_GE(qtClock().now(), start);
}

}  // namespace
}  // namespace timing
