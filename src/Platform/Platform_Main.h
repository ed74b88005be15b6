#pragma once
// Platform services as the runner calls them: the per-frame tick (the
// achievement queue and the pause event), the shutdown, the queued script
// callbacks, in-app purchases, push notifications, the section "Windows" of
// options.ini, and the external-library built-ins of the "Misc.." group.
#include "Function/Function_Misc.h"

class IniFile;

// Once per frame after the input update: the achievement queue's step, then
// the pause event (up for the one frame after the window lost activation).
void Kivo_Tick();
// Writes the achievement cache.
void Kivo_Quit();
void Kivo_ProcessScriptCallbacks();
// Function_IAP.h.
void IAP_ProcessQueuedResults();
// Once per frame after the in-app purchase results; no push service here.
void Push_Update();
// "VertexBufferMethod" (0 to 2), "AlternateSyncMethod" and "SleepMargin"
// (negative read as 0) of the section "Windows", each unless the command line
// set it; null reads nothing.
void ReadWindowsOptions(IniFile* ini);
// The routines the "Misc.." group registers for the platform services.
const MiscPlatformRoutines& Platform_MiscRoutines();
