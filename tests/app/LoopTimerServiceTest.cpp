// The clock's timer as the message loop services it, on a millisecond counter set by hand.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "app/LoopTimerService.h"

namespace {

class LoopTimerServiceTest : public ::testing::Test {
protected:
    std::uint64_t Now = 1000;
    app::TLoopTimerService Timers{[this] { return Now; }};
};

TEST_F(LoopTimerServiceTest, ExpiriesKeepAnAbsoluteGridAndNeverCatchUp) {
    int runs = 0;
    ASSERT_NE(Timers.CreateTimer(10, [&] { ++runs; }), 0u);  // grid 1010, 1020, ...

    struct TCase {
        std::uint64_t Time;
        int Expiries;  // run by this pass
        int WaitMs;    // what the loop may sleep afterwards
    };
    const std::vector<TCase> cases = {
        {1005, 0, 5},   // early: nothing due
        {1010, 1, 10},  // on the deadline
        {1013, 0, 7},   // a second pass before the next deadline runs nothing
        {1023, 1, 7},   // three late: the next deadline stays on the grid at 1030
        {1075, 1, 5},   // a stalled loop: one expiry, four missed deadlines skipped
        {1080, 1, 10},
    };
    int expected = 0;
    for (const TCase& c : cases) {
        Now = c.Time;
        EXPECT_EQ(Timers.RunDue(), c.Expiries) << "at " << c.Time;
        expected += c.Expiries;
        EXPECT_EQ(runs, expected) << "at " << c.Time;
        EXPECT_EQ(Timers.WaitMs(), c.WaitMs) << "at " << c.Time;
    }
}

TEST_F(LoopTimerServiceTest, TheLoopSleepsWithoutLimitOnlyWhenNoTimerIsLeft) {
    EXPECT_EQ(Timers.WaitMs(), -1);
    const anim::TTimerHandle timer = Timers.CreateTimer(10, [] {});
    EXPECT_EQ(Timers.WaitMs(), 10);
    Now += 25;
    EXPECT_EQ(Timers.WaitMs(), 0);
    EXPECT_TRUE(Timers.DestroyTimer(timer));
    EXPECT_FALSE(Timers.DestroyTimer(timer));
    EXPECT_EQ(Timers.WaitMs(), -1);
    EXPECT_EQ(Timers.RunDue(), 0);
}

// The animation clock destroys its timer from inside a step when its last animation ends, and
// an OnFinish handler in that step may start another animation, which makes a new timer.
TEST_F(LoopTimerServiceTest, ACallbackMayEndItsTimerAndMakeANewOne) {
    int firstRuns = 0, secondRuns = 0;
    anim::TTimerHandle first = 0, second = 0;
    first = Timers.CreateTimer(10, [&] {
        ++firstRuns;
        EXPECT_TRUE(Timers.DestroyTimer(first));
        second = Timers.CreateTimer(10, [&] { ++secondRuns; });
    });
    Now = 1010;
    EXPECT_EQ(Timers.RunDue(), 1);
    ASSERT_NE(second, 0u);
    EXPECT_NE(second, first);
    // The new timer counts its period from its creation, not from the old grid.
    EXPECT_EQ(secondRuns, 0);
    EXPECT_EQ(Timers.WaitMs(), 10);
    Now = 1020;
    EXPECT_EQ(Timers.RunDue(), 1);
    EXPECT_EQ(firstRuns, 1);
    EXPECT_EQ(secondRuns, 1);
}

TEST_F(LoopTimerServiceTest, ATimerDestroyedByAnEarlierCallbackOfThePassDoesNotRun) {
    int laterRuns = 0;
    anim::TTimerHandle later = 0;
    Timers.CreateTimer(10, [&] { Timers.DestroyTimer(later); });
    later = Timers.CreateTimer(10, [&] { ++laterRuns; });
    Now = 1010;
    EXPECT_EQ(Timers.RunDue(), 1);
    EXPECT_EQ(laterRuns, 0);
}

// A modal box holds the loop: the time it was open is left out of the time and the grids.
TEST_F(LoopTimerServiceTest, TimePausedIsLeftOut) {
    int runs = 0;
    Timers.CreateTimer(10, [&] { ++runs; });  // grid 1010, 1020, ...
    Now = 1004;
    Timers.Pause();
    Timers.Pause();  // nested: time resumes with the outer Resume only
    Now = 3004;
    EXPECT_DOUBLE_EQ(Timers.GetTick(), 1.004);
    Timers.Resume();
    Now = 6004;
    EXPECT_EQ(Timers.RunDue(), 0) << "the box's time made a deadline due";
    EXPECT_DOUBLE_EQ(Timers.GetTick(), 1.004);
    Timers.Resume();
    EXPECT_EQ(Timers.WaitMs(), 6);
    Now = 6010;
    EXPECT_EQ(Timers.RunDue(), 1);
    EXPECT_EQ(runs, 1);
    EXPECT_DOUBLE_EQ(Timers.GetTick(), 1.010);
    Timers.Resume();  // one too many changes nothing
    EXPECT_DOUBLE_EQ(Timers.GetTick(), 1.010);
}

// A pause that starts with a deadline due runs nothing and lets the loop sleep for good until
// it ends; then the grid goes on from where it stood, with no stride over the pause.
TEST_F(LoopTimerServiceTest, NothingRunsWhilePaused) {
    std::vector<double> seen;
    Timers.CreateTimer(10, [&] { seen.push_back(Timers.GetTick()); });  // grid 1010, 1020, ...
    Now = 1015;
    Timers.Pause();
    EXPECT_EQ(Timers.WaitMs(), -1);
    EXPECT_EQ(Timers.RunDue(), 0);
    Now = 90000;
    EXPECT_EQ(Timers.RunDue(), 0);
    Timers.Resume();
    EXPECT_EQ(Timers.WaitMs(), 0);
    EXPECT_EQ(Timers.RunDue(), 1);
    Now = 90005;
    EXPECT_EQ(Timers.RunDue(), 1);
    EXPECT_EQ(seen, (std::vector<double>{1.015, 1.02}));
}

// One event, one time: a callback of a latched pass reads the time the pass was due at, however
// long the pass takes, and the grid goes on from the real time afterwards.
TEST_F(LoopTimerServiceTest, ALatchHoldsTheTimeUntilItsOuterUnlatch) {
    std::vector<double> seen;
    Timers.CreateTimer(10, [&] {
        seen.push_back(Timers.GetTick());
        Now += 3;  // the callback takes its time
        seen.push_back(Timers.GetTick());
    });
    Now = 1010;
    Timers.Latch();
    Timers.Latch();
    EXPECT_EQ(Timers.RunDue(), 1);
    Timers.Unlatch();
    EXPECT_EQ(Timers.CounterMs(), 1010u) << "the inner unlatch let the time go";
    Timers.Unlatch();
    EXPECT_EQ(seen, (std::vector<double>{1.010, 1.010}));
    EXPECT_EQ(Timers.CounterMs(), 1013u);
    EXPECT_EQ(Timers.WaitMs(), 7);
}

TEST_F(LoopTimerServiceTest, TimeIsTheSixtyFourBitCounterInSeconds) {
    // Past 2^32 ms, where a 32-bit counter would have wrapped.
    Now = 5'000'000'123;
    EXPECT_DOUBLE_EQ(Timers.GetTick(), 5'000'000.123);
}

// A counter that goes back, running or paused, far below the time left out by pauses: no time
// passes, and from there the time and the grid go on by what the counter moves.
TEST_F(LoopTimerServiceTest, ACounterThatGoesBackIsNoTimePassing) {
    int runs = 0;
    Timers.CreateTimer(10, [&] { ++runs; });  // grid 1010, 1020, ...
    Now = 1005;
    Timers.Pause();
    Now = 9005;
    Timers.Resume();  // 8000 ms left out
    EXPECT_EQ(Timers.CounterMs(), 1005u);
    Now = 3;  // back below the time left out: a counter of Now less 8000 would wrap
    EXPECT_EQ(Timers.CounterMs(), 1005u);
    EXPECT_EQ(Timers.ClockMs(), 9005u);
    EXPECT_EQ(Timers.WaitMs(), 5);
    Now = 8;
    EXPECT_EQ(Timers.CounterMs(), 1010u);
    EXPECT_EQ(Timers.RunDue(), 1);
    Timers.Pause();
    Now = 2;  // back while paused
    Timers.Resume();
    EXPECT_EQ(Timers.CounterMs(), 1010u);
    Now = 12;
    EXPECT_EQ(Timers.CounterMs(), 1020u);
    EXPECT_EQ(Timers.RunDue(), 1);
    EXPECT_EQ(runs, 2);
}

}  // namespace
