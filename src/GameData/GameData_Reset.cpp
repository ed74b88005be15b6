#include "GameData/GameData_Reset.h"

#include "GameData/DebugInfo.h"
#include "GameData/GameData.h"
#include "GameData/GameOptions.h"
#include "GameData/Language.h"

void GameData_ResetLayer()
{
    GameData_ClearError();
    Option_Free();
    GameOptions = GameOptionsRecord{};
    Language_Free();
    DebugInfo_Free();
}
