/*
 * Puts the platform layer back to its starting state for the engine-wide reset. The orientation
 * flags are written here directly, while extensions, achievements, script callbacks and purchases
 * each clear their own state.
 */
#include "Platform/Platform_Reset.h"

#include "Platform/Extension_Main.h"
#include "Platform/Platform_IAP.h"
#include "Platform/Kivo_Achievements.h"
#include "Platform/Kivo_ScriptCallbacks.h"
#include "Platform/Platform_OS.h"

void Platform_ResetLayer()
{
    AllowedOrientations = LockedOrientations = {1, 1, 1, 1};
    // LoadGameChunks also reaches this call before it reads a game, so it has to cope with having
    // nothing loaded.
    Extension_Free();
    Kivo_ResetAchievements();
    Kivo_ResetScriptCallbacks();
    IAP_Reset();
}
