// What one test leaves in the engine does not reach the next once the engine
// has reset itself.
#include <gtest/gtest.h>

#include <string>

#include "Base/ErrorReport.h"
#include "DataStructure/DS_Native.h"
#include "IO/LoadSave.h"
#include "Options/Options_Runner.h"
#include "Options/Options_Strings.h"
#include "Runner/Engine_Reset.h"
#include "Runner/Runner_Entry.h"
#include "Runner/Runner_LoadGame.h"
#include "support/TempFolder.h"

namespace QS_FILE_ID {

namespace {
std::string SavePath(const std::string& name)
{
    char path[2048];
    LoadSave_MakeSavePath(path, sizeof path, name.c_str());
    return path;
}
}  // namespace

// A path in a game's folder is redirected into the save area; after the
// reset no game's folder is known, and the same path is refused.
TEST(EngineReset, TheLastGamesFolderNoLongerRedirectsSavePaths)
{
    TempFolder root;
    const std::string save = root / "save/";
    Runner_SetSavePrefix(save.c_str());
    InitProgramDirectory((root / "g.win").c_str());
    ASSERT_EQ(SavePath(root / "data/m.txt"), save + "data/m.txt");

    Engine_Reset();
    Runner_SetSavePrefix(save.c_str());
    EXPECT_EQ(SavePath(root / "data/m.txt"), "");
}

// Between two games of one process the engine resets as for a fresh process
// but keeps what the process holds for all its games: the line the next game
// parses, the game a change returns to, the child flag (a child's own change
// without a return game stays a child) and the options. The whole reset
// drops those too.
TEST(EngineReset, TheNextGameKeepsWhatTheProcessHoldsAndTheWholeResetDropsIt)
{
    const auto leave = [] {
        Runner_ReplaceText(&RunnerCommandLine, "-game \"/g/next.win\"");
        Runner_ReplaceText(&FirstGameFile, "/g/first.win");
        Runner_ReplaceText(&ExitGamePath, "/g/first.win");
        Runner_ReplaceText(&GameFilePath, "/g/this.win");
        ChildGame = true;
        DsMap_Create();
        DsMap_Create();
    };
    leave();
    Engine_ResetForNextGame();
    EXPECT_STREQ(RunnerCommandLine, "-game \"/g/next.win\"");
    EXPECT_STREQ(FirstGameFile, "/g/first.win");
    EXPECT_STREQ(ExitGamePath, "/g/first.win");
    EXPECT_TRUE(ChildGame);
    EXPECT_EQ(GameFilePath, nullptr);  // the next game's comes from the line
    EXPECT_EQ(DsMap_Create(), 0);      // the game's data structures are gone

    leave();
    Engine_Reset();
    EXPECT_EQ(RunnerCommandLine, nullptr);
    EXPECT_EQ(FirstGameFile, nullptr);
    EXPECT_EQ(ExitGamePath, nullptr);
    EXPECT_FALSE(ChildGame);
    EXPECT_EQ(GameFilePath, nullptr);
    EXPECT_EQ(DsMap_Create(), 0);
}

}  // namespace QS_FILE_ID
