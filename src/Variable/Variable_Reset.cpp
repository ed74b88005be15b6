/*
 * Puts shared variable state back to its start: global object, target-missing flag and game-state
 * defaults.
 */
#include "Variable/Variable_Reset.h"

#include "Variable/Variable_GameState.h"
#include "Variable/Variable_Target.h"
#include "Variable/Variable_Value.h"

void Variable_ResetLayer()
{
    Variable_FreeGlobalObject();
    TargetMissingFlag = false;
    Variable_SetGameStateDefaults();
}
