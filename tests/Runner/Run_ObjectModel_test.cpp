// An object-mode game (tests/runners/objectmodel.cpp) starts through the
// real runner: every built-in object exists and the resource object names
// every asset, deleted ones left out and later tables winning a shared name.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/GameFiles.h"
#include "support/GameRuns.h"

namespace QS_FILE_ID {

TEST(RunObjectModel, AnObjectModeGameHasEveryBuiltInObjectAndAResourceObjectNamingItsAssets)
{
    gamedata::ObjectEntry player;
    player.name = "obj_player";
    gamedata::ObjectEntry other;
    other.name = "Other";
    const ProcessRun run = testgames::RunModuleGame(
        testgames::ObjectModeGame("room_start", {player, std::nullopt, other},
                                  {gamedata::Script{"Thing", 0}, std::nullopt, gamedata::Script{"Other", 0}}),
        "qs_runner_objectmodel");
    ASSERT_FALSE(run.timedOut) << run.Describe();
    EXPECT_EQ(run.exitCode, 0) << run.Describe();
    const std::vector<std::string> lines = run.Lines();
    auto has = [&](const std::string& line) { return std::find(lines.begin(), lines.end(), line) != lines.end(); };
    EXPECT_TRUE(has("missing: none")) << run.Describe();
    // The script "Other" (index 2) replaces the object of that name (index 1).
    EXPECT_TRUE(has("resource: Other=2 Thing=0 obj_player=0 room_start=0")) << run.Describe();
}

}  // namespace QS_FILE_ID
