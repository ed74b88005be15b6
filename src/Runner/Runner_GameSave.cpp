/*
 * Exposes saving and loading of games to game code: each built-in reads its one argument and
 * passes it to the matching Game_ function. The action and game groups register the same
 * F_GameSave and F_GameLoad under different names, so a change to either reaches both.
 */
#include "Runner/Runner_GameSave.h"

#include "Code/Code_Arguments.h"
#include "Code/Code_Function.h"
#include "Runner/Game_SaveLoad.h"

namespace {
// None of them hands a result back to game code.
QS_BUILTIN(F_GameSave)
{
    const char* name = Arg_String(args, 0);
    Game_Save(name);
}

// Takes a buffer's number where F_GameSave takes a name.
QS_BUILTIN(F_GameSaveBuffer)
{
    const int32_t buffer = Arg_Int32(args, 0);
    Game_SaveBuffer(buffer);
}

QS_BUILTIN(F_GameLoad)
{
    const char* name = Arg_String(args, 0);
    Game_Load(name);
}

QS_BUILTIN(F_GameLoadBuffer)
{
    const int32_t buffer = Arg_Int32(args, 0);
    Game_LoadBuffer(buffer);
}
}  // namespace

void InitActionSaveLoadFunctions()
{
    static const BuiltinRow kRows[] = {
        {"action_save_game", F_GameSave, 1},
        {"action_load_game", F_GameLoad, 1},
    };
    CodeFunction_RegisterTable(kRows);
}

void InitGameSaveLoadFunctions()
{
    static const BuiltinRow kRows2[] = {
        {"game_save", F_GameSave, 1},
        {"game_save_buffer", F_GameSaveBuffer, 1},
        {"game_load", F_GameLoad, 1},
        {"game_load_buffer", F_GameLoadBuffer, 1},
    };
    CodeFunction_RegisterTable(kRows2);
}
