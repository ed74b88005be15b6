/*
 * Supplies the table through which the "Misc.." group reaches the platform's external-library
 * registration.
 */
#include "Platform/Platform_Main.h"

#include "Platform/Platform_External.h"

const MiscPlatformRoutines& Platform_MiscRoutines()
{
    static const MiscPlatformRoutines routines{InitExternalFunctions};
    return routines;
}
