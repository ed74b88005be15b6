/*
 * Clears the error form apart from the profiler and overlay, which are reset separately.
 */
#include "Debug/Debug_Reset.h"

#include "Debug/DebugOverlay.h"
#include "Debug/Debug_Main.h"
#include "Debug/ErrorDialog.h"
#include "Debug/Profiler.h"

void Debug_DropBorrowed()
{
    Debug_Reset();
    ErrorForm = {nullptr, false};
}

void Debug_ResetLayer()
{
    CProfiler::Free();
    DebugOverlay_Reset();
}
