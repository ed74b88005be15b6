#include "Runner/Runner_Entry.h"
#include "Options/Options_Runner.h"
#include "Runner/Runner_Player.h"
#include "Options/Options_Strings.h"

#include "Code/Code_Arguments.h"
#include "Code/Code_Function.h"
#include "Code/Code_Value.h"
#include "IO/LoadSave.h"
#include "Runner/Runner_LoadGame.h"
#include "Runner/Runner_StartUp.h"

void kvw_player_run(const char* nextGame, const char* returnGame, const char* saveFolder)
{
    GameChangeRequest& request = PendingGameChange;
    Runner_ReplaceText(&request.nextGame, nextGame);
    Runner_ReplaceText(&request.returnGame, returnGame);
    Runner_ReplaceText(&request.saveFolder, saveFolder);
    request.pending = true;
}

bool kvw_player_restarted()
{
    return !FirstRun;
}

const char* kvw_player_launch_args()
{
    return LaunchArguments;
}

namespace {
using Args = ScriptValue*;
constexpr int kPathSize = 1024;

// The game from the save area when it is there or the bundle lacks it; the
// save folder always in the save area; back to the first game afterwards.
void F_PlayerRun(ScriptValue*, CInstance*, CInstance*, int, Args a)
{
    const char* game = Arg_String(a, 0);
    const char* folder = Arg_String(a, 1);
    char gamePath[kPathSize];
    char folderPath[kPathSize];
    if (LoadSave_SaveFileExists(game) || !LoadSave_BundleFileExists(game))
        LoadSave_MakeSavePath(gamePath, kPathSize, game);
    else
        LoadSave_MakeBundlePath(gamePath, kPathSize, game);
    LoadSave_MakeSavePath(folderPath, kPathSize, folder);
    kvw_player_run(gamePath, FirstGameFile, folderPath);
}

void F_PlayerRestarted(ScriptValue* r, CInstance*, CInstance*, int, Args)
{
    ScriptValue_SetReal(r, kvw_player_restarted() ? 1 : 0);
}

void F_PlayerLaunchArgs(ScriptValue* r, CInstance*, CInstance*, int, Args)
{
    ScriptValue_SetString(r, kvw_player_launch_args() ? kvw_player_launch_args() : "");
}

void F_ReleaseMode(ScriptValue*, CInstance*, CInstance*, int, Args a) { SetReleaseMode(Arg_Real(a, 0) < 0.5); }
}  // namespace

void InitPlayerFunctions()
{
    static const BuiltinRow kRows[] = {
        {"qsc_release_mode", F_ReleaseMode, 1, 1},
        {"kvw_player_run", F_PlayerRun, 4},
        {"kvw_player_restarted", F_PlayerRestarted, 0},
        {"kvw_player_launch_args", F_PlayerLaunchArgs, 0},
    };
    CodeFunction_RegisterTable(kRows);
}
