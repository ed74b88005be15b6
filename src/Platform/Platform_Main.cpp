#include "Platform/Platform_Main.h"

#include "Platform/Function_External.h"

const MiscPlatformRoutines& Platform_MiscRoutines()
{
    static const MiscPlatformRoutines routines{InitExternalFunctions};
    return routines;
}
