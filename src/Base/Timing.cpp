/*
 * Turns a nanosecond clock into microsecond readings and builds a sleep and a frame timer on them.
 * Readings and waits go through the replaceable s_clock, counted from the origin that Timing_Init
 * stores, while the limit on how often messages are pumped reads s_pumpClock. A sleep gives most
 * of its time to the clock's wait and then spins on the message pump. With a target rate,
 * FrameTimer reads the clock only when the rate is set and afterwards advances by computed steps.
 */
#include "Base/Timing.h"

#include "Host/Host_Time.h"

FrameTimer GameFrameTimer;
int32_t fps = 0;
int64_t delta_time = 0;

namespace {
uint64_t s_startNanoseconds = 0;
int NoPump() { return 0; }
// Never null, since the setter puts NoPump in place of null; callers need no test.
int (*s_messagePump)() = NoPump;
// The address is kept and read at every sleep, so a changed margin takes effect at the next one.
// The pointed-to value must stay alive while it is set here.
const int32_t* s_sleepMargin = nullptr;
constexpr uint64_t kDuePumpNanoseconds = 1000000;
uint64_t s_lastDuePump = 0;
TimingPumpClock s_pumpClock = HostTime_MonotonicNanoseconds;
constexpr int64_t kMaxStepMicroseconds = 86400LL * 1000000;
TimingClock s_clock = {HostTime_MonotonicNanoseconds, HostTime_Wait};
}

TimingClock Timing_SetClock(TimingClock clock)
{
    const TimingClock old = s_clock;
    s_clock.nanoseconds = clock.nanoseconds ? clock.nanoseconds : HostTime_MonotonicNanoseconds;
    s_clock.wait = clock.wait ? clock.wait : HostTime_Wait;
    return old;
}

void Timing_SetMessagePump(int (*pump)())
{
    s_messagePump = pump ? pump : NoPump;
}

bool Timing_PumpMessages()
{
    return s_messagePump() != 0;
}

TimingPumpClock Timing_SetPumpClock(TimingPumpClock nanoseconds)
{
    const TimingPumpClock old = s_pumpClock;
    s_pumpClock = nanoseconds ? nanoseconds : HostTime_MonotonicNanoseconds;
    return old;
}

bool Timing_PumpMessagesWhenDue()
{
    // A clock of its own, not the game's: tests hold the game's still.
    const uint64_t now = s_pumpClock();
    // The subtraction is unsigned, so a clock that reads earlier than the last pump gives a huge
    // difference and the pump runs.
    if (now - s_lastDuePump < kDuePumpNanoseconds) return false;
    s_lastDuePump = now;
    return Timing_PumpMessages();
}

void Timing_ResetDuePump()
{
    s_lastDuePump = 0;
}

void Timing_SetSleepMargin(const int32_t* milliseconds)
{
    s_sleepMargin = milliseconds;
}

void Timing_Init()
{
    s_startNanoseconds = s_clock.nanoseconds();
}

uint64_t Timing_Microseconds()
{
    return (s_clock.nanoseconds() - s_startNanoseconds) / 1000;
}

int64_t Timing_CoarseWaitMilliseconds(int64_t duration, int32_t sleepMarginMs)
{
    if (duration > kTimingMaxSleepMicroseconds) duration = kTimingMaxSleepMicroseconds;
    // A negative margin would make the timer overshoot the deadline.
    const int64_t margin = sleepMarginMs > 0 ? sleepMarginMs : 0;
    // For 16667 microseconds and a margin of 2 ms this gives 14667 / 1000 = 14 ms, leaving 2667
    // microseconds to spin. A margin longer than the duration makes it zero or negative, and no
    // timer wait is made.
    const int64_t wait = (duration - margin * 1000) / 1000;
    return wait > 0 ? wait : 0;
}

uint64_t Timing_SleepMicroseconds(int64_t duration)
{
    if (duration <= 0) return 0;
    if (duration > kTimingMaxSleepMicroseconds) duration = kTimingMaxSleepMicroseconds;
    // Read before the timer wait, so that any time the wait overruns is taken off the spin.
    const uint64_t start = Timing_Microseconds();
    const int64_t coarse = Timing_CoarseWaitMilliseconds(duration, s_sleepMargin ? *s_sleepMargin : 0);
    if (coarse > 0) s_clock.wait(coarse * 1000);
    const uint64_t deadline = start + static_cast<uint64_t>(duration);
    uint64_t now;
    // The body runs before the deadline is tested, so messages are pumped at least once even when
    // the timer wait has used up the whole duration.
    do {
        Timing_PumpMessages();
        now = Timing_Microseconds();
        if (now < start) break;  // the clock origin moved under us
    } while (now < deadline);
    return now;
}

void FrameTimer::Reset()
{
    SetFPS(targetRate);
}

void FrameTimer::SetFPS(double rate)
{
    accumulated = 0;
    targetRate = rate;
    lastTimestamp = rate > 0.0 ? static_cast<int64_t>(Timing_Microseconds()) : 0;
    lastDelta = 0;
    paused = false;
}

void FrameTimer::Tick()
{
    int64_t next;
    if (targetRate > 0.0) {
        // A vanishing rate must not overflow the conversion: one step is capped at a day.
        const double step = 1000000.0 / targetRate;
        // The fraction is dropped: at 60 frames per second a step is 16666 microseconds, so 60
        // ticks add up to 999960.
        next = lastTimestamp + (step < kMaxStepMicroseconds ? static_cast<int64_t>(step) : kMaxStepMicroseconds);
    } else {
        next = static_cast<int64_t>(Timing_Microseconds());
    }
    lastDelta = next - lastTimestamp;
    // A pause stops only the accumulated time; lastTimestamp still moves on, so the paused span is
    // not added in one jump afterwards.
    if (!paused) accumulated += lastDelta;
    lastTimestamp = next;
}

double FrameTimer::GetFPS() const
{
    if (targetRate > 0.0) return targetRate;
    // The measured rate of the last tick: 20000 microseconds gives 50. Without a positive step, as
    // before the first tick, the answer is 30.
    if (lastDelta > 0) return 1000000.0 / static_cast<double>(lastDelta);
    return 30.0;
}
