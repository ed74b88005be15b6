/*
 * Returns the game data globals to their state without a game.
 */
#include "GameData/GameData_Reset.h"

#include "GameData/DebugInfo.h"
#include "GameData/GameData.h"
#include "GameData/GameHeader.h"
#include "GameData/GameOptions.h"
#include "GameData/Language.h"

void GameData_ResetLayer()
{
    GameData_ClearError();
    GameHeader_Reset();
    GameData_SetImage(nullptr, 0);  // the image is its loader's to free
    // Frees the constant copies before the next line overwrites their pointers.
    Option_Free();
    GameOptions = GameOptionsRecord{};
    Language_Free();
    DebugInfo_Free();
}
