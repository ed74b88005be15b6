/*
 * Clears the layer by handing the whole job to Path_FreeAll.
 */
#include "Path/Path_Reset.h"

#include "Path/Path_Main.h"

void Path_ResetLayer()
{
    Path_FreeAll();
}
