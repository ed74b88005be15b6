/*
 * Brings up the platform built-ins in one fixed sequence: the achievement queue first, then one
 * registration call per family. The runner's own built-ins come in through a function pointer, so
 * this layer needs no knowledge of the runner.
 */
#include "Platform/Kivo_Functions.h"

#include "Code/Code_Function.h"
#include "Function/Function_Device.h"
#include "Function/Function_Interaction.h"
#include "Function/Function_JSSupport.h"
#include "Function/Function_Window.h"
#include "Platform/Platform_IAP.h"
#include "Platform/Kivo_Achievements.h"
#include "Platform/Kivo_Cloud.h"
#include "Platform/Kivo_Digest.h"
#include "Platform/Kivo_OSFunctions.h"
#include "Platform/Kivo_Stubs.h"
#include "Platform/Kivo_Url.h"

namespace {
// The window's own query, registered among the platform groups.
const BuiltinRow kWindowFocus[] = {{"window_has_focus", F_WindowHasFocus, 0}};
}  // namespace

void InitKivoFunctions(const KivoRunnerRoutines& runner)
{
    // The queue must be emptied before the cache is read, because reading appends to it; swapped,
    // the records just read would be lost.
    Kivo_InitAchievementQueue();
    Kivo_ReadAchievementCache();
    InitIAPFunctions();
    // No achievement service signs in on this platform.
    Kivo_SetAchievementServiceState(false);
    InitVirtualKeyTwins();
    InitKivoAchievementFunctions();
    InitKivoCloudFunctions();
    InitKivoUrlFunctions();
    InitKivoAdFunctions();
    InitKivoQueryStubs();
    InitKivoOSFunctions();
    InitKivoOldSocialFunctions();
    InitDeviceFunctions();
    InitKivoFacebookFunctions();
    InitKivoPauseFunctions();
    CodeFunction_RegisterTable(kWindowFocus);
    InitKivoDigestFunctions();
    InitKivoServiceStubs();
    // A runner without such built-ins may leave the pointer null.
    if (runner.registerPlayerFunctions) runner.registerPlayerFunctions();
    InitKivoExtensionPlaceholders();
    InitKivoGenericStubs();
    InitJSSupportFunctions();
}
