/*
 * These tests cover TVirtualClock, whose time moves only during waits and sleeps and which runs
 * scheduled work in due order as the time passes. A wait ends early when that work signals the
 * event. The last test checks that TSystemClock also runs scheduled work while it waits.
 */
#include <gtest/gtest.h>

#include "system/clock.h"

namespace yfs {
namespace {

TEST(VirtualClock, WaitEndsWhenScheduledWorkSignalsTheEvent) {
  TVirtualClock clock;
  TCompletionEvent event;
  int ran = 0;
  clock.Schedule(250, [&] {
    ++ran;
    event.Signal();
  });
  // Due after the 60000 ms limit, but the wait already ends at 250 ms, so this work never runs.
  clock.Schedule(90000, [&] { ++ran; });
  EXPECT_TRUE(clock.WaitForEvent(event, 60000));
  EXPECT_EQ(clock.NowMs(), 250u);
  EXPECT_EQ(ran, 1);
}

TEST(VirtualClock, WaitTimesOutAfterItsFullTime) {
  TVirtualClock clock;
  TCompletionEvent event;
  EXPECT_FALSE(clock.WaitForEvent(event, 60000));
  EXPECT_EQ(clock.NowMs(), 60000u);
  // Sleeps() lists only Sleep calls, not the timed-out wait.
  clock.Sleep(200);
  EXPECT_EQ(clock.NowMs(), 60200u);
  EXPECT_EQ(clock.Sleeps(), std::vector<uint32_t>{200});
}

TEST(VirtualClock, ScheduledWorkRunsInDueOrderDuringSleep) {
  TVirtualClock clock;
  std::vector<int> order;
  clock.Schedule(30, [&] { order.push_back(2); });
  // Work scheduled from inside this one is due at 10 + 5 = 15 ms, before the work due at 30 ms.
  clock.Schedule(10, [&] {
    order.push_back(1);
    clock.Schedule(5, [&] { order.push_back(3); });
  });
  clock.Sleep(100);
  EXPECT_EQ(order, (std::vector<int>{1, 3, 2}));
}

TEST(SystemClock, RunsScheduledWorkWhileWaiting) {
  TSystemClock clock;
  TCompletionEvent event;
  clock.Schedule(1, [&] { event.Signal(); });
  EXPECT_TRUE(clock.WaitForEvent(event, 5000));
}

}  // namespace
}  // namespace yfs
