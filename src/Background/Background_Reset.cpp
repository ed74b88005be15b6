/*
 * Resets the layer purely by handing over to Background_DeleteAll.
 */
#include "Background/Background_Reset.h"

#include "Background/Background_Main.h"

void Background_ResetLayer()
{
    Background_DeleteAll();
}
