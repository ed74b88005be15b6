/*
 * Checks the microsecond sleep, the split of a wait into timer and spin, the limited message pump
 * and FrameTimer. The pump and its clock are global hooks, so their test installs a clock that it
 * moves by hand and puts the previous one back. With a target rate each Tick of a FrameTimer adds
 * a fixed step; without one it reads the clock.
 */
#include <gtest/gtest.h>

#include "Base/Timing.h"

namespace QS_FILE_ID {

TEST(Timing, NothingToWaitReturnsZero)
{
    EXPECT_EQ(Timing_SleepMicroseconds(0), 0u);
    EXPECT_EQ(Timing_SleepMicroseconds(-5), 0u);
}

TEST(Timing, SleepReturnsAReadingAtOrPastTheDeadline)
{
    Timing_Init();
    const uint64_t before = Timing_Microseconds();
    const uint64_t end = Timing_SleepMicroseconds(1500);
    EXPECT_GE(end, before + 1500);
    // The result has to be a reading really taken: a computed deadline could lie ahead of the
    // clock.
    EXPECT_LE(end, Timing_Microseconds());
}

TEST(Timing, TheTimerWaitLeavesTheMarginToSpin)
{
    struct Case {
        int64_t duration;
        int32_t margin;
        int64_t timerMs;
    };
    // Durations are in microseconds, margins in milliseconds. 10999 less 10 ms leaves 999, which
    // rounds down to 0. 5000000 is first cut to 3000 ms and then loses the margin, giving 2990.
    const Case cases[] = {
        {12000, 10, 2},      // 2 ms timer, 10 ms spin
        {8000, 10, 0},       // all spin
        {10999, 10, 0},      // whole milliseconds only
        {5000000, 10, 2990}, // longer sleeps are cut to 3 s
        {12000, 0, 12},
        {12000, -50, 12},    // a negative margin never extends the timer past the deadline
    };
    for (const Case& c : cases)
        EXPECT_EQ(Timing_CoarseWaitMilliseconds(c.duration, c.margin), c.timerMs) << c.duration << " " << c.margin;
}

// Counts nanoseconds: the test below takes 1000000 as one millisecond.
uint64_t s_pumpNow = 0;
uint64_t PumpNow() { return s_pumpNow; }
int s_pumps = 0;
int s_pumpAnswer = 0;
int CountPump()
{
    ++s_pumps;
    return s_pumpAnswer;
}

TEST(Timing, TheDuePumpRunsOnceAMillisecondOfItsClock)
{
    const TimingPumpClock real = Timing_SetPumpClock(PumpNow);
    Timing_SetMessagePump(CountPump);
    s_pumpNow = 5000000;
    s_pumps = 0;
    // Makes the next ask due, whatever time an earlier pump left behind.
    Timing_ResetDuePump();
    EXPECT_FALSE(Timing_PumpMessagesWhenDue());
    EXPECT_EQ(s_pumps, 1) << "the first ask after a reset pumps";
    s_pumpNow += 999999;
    EXPECT_FALSE(Timing_PumpMessagesWhenDue());
    EXPECT_EQ(s_pumps, 1) << "less than a millisecond later";
    s_pumpNow += 1;
    s_pumpAnswer = 1;
    EXPECT_TRUE(Timing_PumpMessagesWhenDue()) << "a closing game's answer is passed on";
    EXPECT_EQ(s_pumps, 2);
    s_pumpAnswer = 0;
    Timing_SetMessagePump(nullptr);
    Timing_SetPumpClock(real);
}

TEST(FrameTimer, WithATargetRateStepsAreFixed)
{
    FrameTimer timer;
    timer.SetFPS(60);
    const int64_t start = timer.lastTimestamp;
    for (int i = 0; i < 3; ++i) timer.Tick();
    // 1000000 / 60 is cut to 16666 microseconds, so three ticks add 49998 however much real time
    // has passed.
    EXPECT_EQ(timer.lastTimestamp, start + 3 * 16666);
    EXPECT_EQ(timer.lastDelta, 16666);
    EXPECT_EQ(timer.accumulated, 3 * 16666);
    EXPECT_EQ(timer.GetFPS(), 60.0);

    timer.paused = true;
    timer.Tick();
    EXPECT_EQ(timer.accumulated, 3 * 16666) << "paused time is not accumulated";
    EXPECT_EQ(timer.lastTimestamp, start + 4 * 16666);

    // Setting a rate also ends the pause and clears the accumulated time.
    timer.SetFPS(30);
    EXPECT_FALSE(timer.paused);
    EXPECT_EQ(timer.accumulated, 0);
    timer.Tick();
    EXPECT_EQ(timer.lastDelta, 33333);

    timer.SetFPS(1e-300);  // a vanishing rate steps one day, not past the integer range
    // 1000000 / 1e-300 is far beyond int64_t, so the step is capped at 86400 seconds.
    timer.Tick();
    EXPECT_EQ(timer.lastDelta, 86400LL * 1000000);
}

TEST(FrameTimer, WithoutARateItFollowsTheClock)
{
    FrameTimer timer;
    EXPECT_EQ(timer.GetFPS(), 30.0) << "a fresh timer";
    timer.SetFPS(0);
    // Zero means that no clock reading has been taken yet; the first Tick stores one.
    EXPECT_EQ(timer.lastTimestamp, 0);
    const uint64_t before = Timing_Microseconds();
    timer.Tick();
    const uint64_t after = Timing_Microseconds();
    EXPECT_GE(timer.lastTimestamp, static_cast<int64_t>(before));
    EXPECT_LE(timer.lastTimestamp, static_cast<int64_t>(after));
    const int64_t previous = timer.lastTimestamp;
    timer.Reset();
    EXPECT_EQ(timer.accumulated, 0);
    EXPECT_EQ(timer.lastTimestamp, 0);
    timer.Tick();
    EXPECT_GE(timer.lastTimestamp, previous);
}

TEST(FrameTimer, TheGameTimerStartsWithoutARate)
{
    EXPECT_EQ(GameFrameTimer.targetRate, 0.0);
    // GetFPS answers 30 although the rate is 0, so only targetRate tells whether a rate is set.
    // The check needs the global timer as it was at program start.
    EXPECT_EQ(GameFrameTimer.GetFPS(), 30.0);
}

}  // namespace QS_FILE_ID
