#pragma once
// The microsecond clock, the precise sleep used for frame pacing, the frame
// timer that turns a target frame rate into fixed time steps, and the timing
// markers of a frame with the frame-rate statistics that the debug overlay
// shows.
#include <cstdint>

// Starts the clock; readings before the first call count from an arbitrary origin.
void Timing_Init();
// Microseconds since Timing_Init.
uint64_t Timing_Microseconds();
// The clock that readings and waits use: the host's monotonic clock unless
// replaced (tests run a clock of their own, so that no wait is real). A null member
// takes the host's; returns the clock it replaces.
struct TimingClock {
    uint64_t (*nanoseconds)();
    void (*wait)(int64_t microseconds);
};
TimingClock Timing_SetClock(TimingClock clock);

// Longest wait Timing_SleepMicroseconds accepts; longer requests are shortened.
constexpr int64_t kTimingMaxSleepMicroseconds = 3000000;
// The part of a sleep of duration microseconds, in whole milliseconds, that is
// spent in a timer wait; the rest (at least the sleep margin) is spun.
int64_t Timing_CoarseWaitMilliseconds(int64_t duration, int32_t sleepMarginMs);
// Waits duration microseconds (at most 3 s): a timer wait for all but the
// last SleepMargin milliseconds, then spinning with the message pump until the
// deadline. Returns the clock reading at the end, 0 when nothing was waited.
uint64_t Timing_SleepMicroseconds(int64_t duration);

// The window's message pump, run while a wait spins and while a modal dialog
// waits; set by Runner_InstallHooks, until then nothing is pumped. The pump
// returns non-zero while the game is closing and the code running now is to
// end (its window was closed while the code ran); so does Timing_PumpMessages.
void Timing_SetMessagePump(int (*pump)());
bool Timing_PumpMessages();
// The pump for code that runs without waiting (the interpreter's loops,
// which ask every few thousand branches): pumps when a millisecond or more
// of the host's clock passed since it last did, else answers false at once.
// A pump costs a few microseconds (the host polls its devices); asked that
// often, it took a tenth of a tight loop's time.
bool Timing_PumpMessagesWhenDue();
// Forgets when the pump last ran: the next ask of Timing_PumpMessagesWhenDue pumps.
void Timing_ResetDuePump();
// The clock, in nanoseconds, that Timing_PumpMessagesWhenDue reads: the host's
// monotonic clock unless replaced (a test decides itself when a pump is due,
// whatever the machine's speed). Null takes the host's; returns the clock it
// replaces.
using TimingPumpClock = uint64_t (*)();
TimingPumpClock Timing_SetPumpClock(TimingPumpClock nanoseconds);
// Where the sleep margin in milliseconds is kept (the -sleepmargin option);
// set by Runner_InstallHooks, 0 while none is set.
void Timing_SetSleepMargin(const int32_t* milliseconds);

struct FrameTimer {
    int64_t accumulated = 0;     // microseconds, advanced by Tick unless paused
    int64_t lastTimestamp = 0;   // microseconds
    bool paused = false;
    double targetRate = 0.0;     // frames per second; 0 or less runs on the real clock
    int64_t lastDelta = 0;       // microseconds

    void Reset();
    void SetFPS(double rate);
    // With a target rate, advances by exactly one frame's time whatever the
    // real time was; otherwise follows the clock.
    void Tick();
    double GetFPS() const;
};

// The frame timer that paces the game.
extern FrameTimer GameFrameTimer;
// Frames the main loop counted in the last completed second (the built-in fps).
extern int32_t fps;
// Microseconds between the starts of the last two steps (the built-in delta_time).
extern int64_t delta_time;

// Timing markers: named, coloured sections of a frame that become the debug
// overlay's bars.
constexpr int32_t TIMING_MARKER_LIMIT = 1024;
constexpr float TIMING_BAR_SCALE = 66666.664f;  // microseconds across the bars' width

struct TimingMarker {
    uint64_t start, end;  // microseconds
    uint32_t colour;      // vertex colour, alpha in the high byte
    const char* name;     // not copied
};

// A frame of markers begins: markers emptied, "Total" opened.
void Timing_Reset();
// Opens a marker (a frame of markers starts first when none has); nothing
// beyond the limit.
void Timing_Push(uint32_t colour, const char* name);
// Closes the innermost open marker; nothing when none is open.
void Timing_Pop();
int32_t Timing_MarkerCount();
const TimingMarker* Timing_Markers();
// The frame of markers ends with the overlay's pass.
void Timing_EndFrame();
bool Timing_FrameStarted();

// Frame-rate statistics: frames seen (counted from the first overlay pass),
// and of the frames after the 101st the minimum, maximum and average rate.
struct FrameRateStats {
    int32_t minimum = 2147483647;
    int32_t maximum = -2147483647 - 1;
    int32_t average = 0;
    int64_t counted = 0;   // frames counted in the figures
    int64_t total = 0;     // the sum of their rates
    int32_t shown = 0;     // the rate of the last frame
    float real = 0;        // fps_real: the rate without the present time
};
extern FrameRateStats DebugFrameRate;
extern int32_t DrawnFrameCount;  // frames seen
// The frame-rate statistics at the end of a run; nothing when no frame was counted.
void Timing_PrintFPSStats();
