// What one test leaves in the engine does not reach the next once the engine
// has reset itself.
#include <gtest/gtest.h>

#include <string>

#include "IO/LoadSave.h"
#include "Runner/Engine_Reset.h"
#include "support/TempFolder.h"

namespace {
std::string SavePath(const std::string& name)
{
    char path[2048];
    LoadSave_MakeSavePath(path, sizeof path, name.c_str());
    return path;
}
}  // namespace

// A game loaded from a folder that holds the save area makes the save area's
// own absolute paths resolve below the save area again; after the reset no
// game's folder is known, and the path stays as it is.
TEST(EngineReset, TheLastGamesFolderNoLongerRedirectsSavePaths)
{
    TempFolder root;
    const std::string save = root / "save/";
    Runner_SetSavePrefix(save.c_str());
    InitProgramDirectory((root / "g.win").c_str());
    ASSERT_EQ(SavePath(save + "m.txt"), save + "save/m.txt");

    Engine_Reset();
    Runner_SetSavePrefix(save.c_str());
    EXPECT_EQ(SavePath(save + "m.txt"), save + "m.txt");
}
