/*
 * Restores start values by direct assignment or through the owning module's reset call, with game
 * state and process state kept in separate functions so a new game can leave the latter alone.
 */
#include "Base/Base_Reset.h"

#include "Base/Console.h"
#include "Base/Date.h"
#include "Base/ErrorLast.h"
#include "Base/ErrorReport.h"
#include "Base/MemoryManager.h"
#include "Base/Random.h"
#include "Base/Timing.h"

void Base_DropBorrowed()
{
    ErrorContext = {0, 0, nullptr};
}

void Base_DropProcessBorrowed()
{
    Console_Reset();
}

void Base_ForgetErrors()
{
    FatalErrorShown = error_occurred = CodeErrorFlag = false;
    ErrorLast_Set(nullptr);
}

void Base_ResetLayer()
{
    // This keeps the options that steer reports, so AllErrorsFatal and WatchEvaluating are cleared
    // separately.
    Base_ForgetErrors();
    AllErrorsFatal = WatchEvaluating = false;
    fps = 0;
    delta_time = 0;
    GameFrameTimer = FrameTimer{};
    Timing_Reset();
    Timing_ResetDuePump();
    DrawnFrameCount = 0;
    DebugFrameRate = FrameRateStats{};
    DateUseLocalTime = true;
    Random_SetOldVersion(false);
    Random_Seed(0);
}

void Base_ResetProcess()
{
    ChildGame = false;
    Timing_SetClock({nullptr, nullptr});
    Timing_SetPumpClock(nullptr);
    MemoryManager::DetachTraceFile();
}
