#include "Runner/Runner_Entry.h"
#include "Options/Options_Runner.h"
#include "Runner/Runner_Player.h"
#include "Options/Options_Strings.h"

#include <string>

#include "Base/Console.h"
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
constexpr int kPathSize = LOADSAVE_PATH_SIZE;

// A change that cannot run its game changes nothing: the game goes on at
// its next step, told as a file that does not open is told. Ending the game
// for it would start a game that is not there.
void RefuseChange(const char* file)
{
    LogConsole->Output("ERROR!!! :: Failed to open file: %s\n", file);
}

// The game from the save area when it is there, else from the bundle; the
// save folder always in the save area; back to the first game afterwards.
// The folder becomes the next game's save area, whose files are named by
// appending their names to it: it ends with a separator. What only the
// game's load can find wrong past its header ends the next pass.
QS_BUILTIN(F_PlayerRun)
{
    const char* game = Arg_String(args, 0);
    const char* folder = Arg_String(args, 1);
    char gamePath[kPathSize];
    char folderPath[kPathSize];
    if (!LoadSave_ResolvePath(game, gamePath, kPathSize)) return RefuseChange(game ? game : "");
    if (GameFile_CheckHeader(gamePath) != GAMEFILE_HEADER_OK) return RefuseChange(gamePath);
    LoadSave_MakeSavePath(folderPath, kPathSize, folder);
    // An empty folder leaves the next game its own save area; a refused one is logged.
    if (!folderPath[0] && folder && folder[0]) return RefuseChange(folder);
    std::string saveArea = folderPath;
    if (!saveArea.empty() && saveArea.back() != '/') saveArea += '/';
    kvw_player_run(gamePath, FirstGameFile, saveArea.c_str());
}

QS_BUILTIN(F_PlayerRestarted)
{
    ScriptValue_SetReal(result, kvw_player_restarted() ? 1 : 0);
}

QS_BUILTIN(F_PlayerLaunchArgs)
{
    ScriptValue_SetString(result, kvw_player_launch_args() ? kvw_player_launch_args() : "");
}

QS_BUILTIN(F_ReleaseMode) { SetReleaseMode(Arg_Real(args, 0) < 0.5); }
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
