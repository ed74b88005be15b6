/*
 * Empties the script layer by passing straight on to Script_DeleteAll.
 */
#include "Script/Script_Reset.h"

#include "Script/Script_Main.h"

void Script_ResetLayer()
{
    Script_DeleteAll();
}
