// The kvw_player_ built-ins: where the next game and its save folder are
// looked for, the way back to the first game, the restart flag and the
// launch arguments.
#include "Runner/Runner_Player.h"

#include <gtest/gtest.h>

#include <string>

#include "Function/BuiltinCallFixture.h"
#include "Options/Options_Runner.h"
#include "Options/Options_Strings.h"
#include "Runner/Runner_Entry.h"
#include "Runner/Runner_LoadGame.h"
#include "support/FileWorld.h"

namespace QS_FILE_ID {

namespace {
struct PlayerFunctions : BuiltinCallFixture {
    FileWorld world;
    void SetUp() override
    {
        BuiltinCallFixture::SetUp();
        ASSERT_TRUE(world.Enter());
        InitPlayerFunctions();
        Runner_ReplaceText(&FirstGameFile, "/games/first.win");
    }
    void TearDown() override
    {
        for (char** text : {&PendingGameChange.nextGame, &PendingGameChange.returnGame,
                            &PendingGameChange.saveFolder, &FirstGameFile, &LaunchArguments})
            Runner_FreeText(text);
        PendingGameChange.pending = false;
        FirstRun = true;
        EXPECT_TRUE(world.Leave());
        BuiltinCallFixture::TearDown();
    }
    static std::string Text(const char* text) { return text ? text : "<null>"; }
};

TEST_F(PlayerFunctions, RunTakesTheGameFromTheBundleOnlyWhenOnlyTheBundleHasIt)
{
    world.root.Write("game/bundled.win", "x");
    world.root.Write("save/both.win", "x");
    world.root.Write("game/both.win", "x");
    struct Case {
        const char* game;
        std::string expected;
    };
    const Case cases[] = {
        {"bundled.win", world.root / "game/bundled.win"},
        {"both.win", world.root / "save/both.win"},
        {"nowhere.win", world.root / "save/nowhere.win"},
    };
    for (const Case& c : cases) {
        Call("kvw_player_run", {S(c.game), S("slot1"), R(0), R(0)});
        EXPECT_TRUE(PendingGameChange.pending) << c.game;
        EXPECT_EQ(Text(PendingGameChange.nextGame), c.expected) << c.game;
        EXPECT_EQ(Text(PendingGameChange.returnGame), "/games/first.win") << c.game;
        EXPECT_EQ(Text(PendingGameChange.saveFolder), world.root / "save/slot1/") << c.game;
    }
}

TEST_F(PlayerFunctions, RestartFlagAndLaunchArguments)
{
    FirstRun = true;
    EXPECT_EQ(Num("kvw_player_restarted"), 0);
    FirstRun = false;
    EXPECT_EQ(Num("kvw_player_restarted"), 1);
    EXPECT_EQ(Str("kvw_player_launch_args"), "");
    Runner_ReplaceText(&LaunchArguments, "level=3");
    EXPECT_EQ(Str("kvw_player_launch_args"), "level=3");
}
}  // namespace

}  // namespace QS_FILE_ID
