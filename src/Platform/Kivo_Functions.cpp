#include "Platform/Kivo_Functions.h"

#include "Code/Code_Function.h"
#include "Function/Function_Device.h"
#include "Function/Function_Window.h"
#include "Platform/Kivo_Achievements.h"
#include "Platform/Kivo_Cloud.h"
#include "Platform/Kivo_Digest.h"
#include "Platform/Kivo_OSFunctions.h"
#include "Platform/Kivo_Url.h"

void InitKivoFunctions()
{
    Kivo_InitAchievementQueue();
    Kivo_ReadAchievementCache();
    // No achievement service signs in on this platform.
    Kivo_SetAchievementServiceState(false);
    InitKivoAchievementFunctions();
    InitKivoCloudFunctions();
    InitKivoUrlFunctions();
    InitDeviceFunctions();
    InitKivoOSFunctions();
    InitKivoPauseFunctions();
    CodeFunction_Register("window_has_focus", F_WindowHasFocus, 0, 0);
    InitKivoDigestFunctions();
}
