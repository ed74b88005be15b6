// The kvw_player_ built-ins: where the next game and its save folder are
// looked for, the way back to the first game, the restart flag and the
// launch arguments.
#include "Runner/Runner_Player.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "Function/BuiltinCallFixture.h"
#include "Options/Options_Runner.h"
#include "Options/Options_Strings.h"
#include "Runner/Runner_Entry.h"
#include "Runner/Runner_LoadGame.h"
#include "support/FileWorld.h"
#include "support/GameFiles.h"

namespace QS_FILE_ID {

namespace {
// Runs the built-ins in a FileWorld, whose root has a save folder and a game folder, and puts the
// globals they use back afterwards.
struct PlayerFunctions : BuiltinCallFixture {
    FileWorld world;
    void SetUp() override
    {
        BuiltinCallFixture::SetUp();
        ASSERT_TRUE(world.Enter());
        InitPlayerFunctions();
        // Stands for the game the process began with; kvw_player_run is expected to hand it on as
        // returnGame.
        Runner_ReplaceText(&FirstGameFile, "/games/first.win");
    }
    void TearDown() override
    {
        // These globals own their text and outlive the test, so each is freed through its address;
        // otherwise one test's request would be seen by the next.
        for (char** text : {&PendingGameChange.nextGame, &PendingGameChange.returnGame,
                            &PendingGameChange.saveFolder, &FirstGameFile, &LaunchArguments})
            Runner_FreeText(text);
        PendingGameChange.pending = false;
        // The restart test leaves this false.
        FirstRun = true;
        // An EXPECT, not an ASSERT, so that the base tear-down still runs when leaving fails.
        EXPECT_TRUE(world.Leave());
        BuiltinCallFixture::TearDown();
    }
    static std::string Text(const char* text) { return text ? text : "<null>"; }
};

// The smallest file a game file's header allows: "FORM" and no chunk.
const std::string kEmptyGame = std::string("FORM") + std::string(4, '\0');

TEST_F(PlayerFunctions, RunTakesTheGameFromTheSaveAreaElseFromTheBundle)
{
    // One name exists in the bundle only and the other in both places, so the second case shows
    // that the save area is asked first.
    world.root.Write("game/bundled.win", kEmptyGame);
    world.root.Write("save/both.win", kEmptyGame);
    world.root.Write("game/both.win", kEmptyGame);
    struct Case {
        const char* game;
        std::string expected;
    };
    const Case cases[] = {
        {"bundled.win", world.root / "game/bundled.win"},
        {"both.win", world.root / "save/both.win"},
    };
    for (const Case& c : cases) {
        Call("kvw_player_run", {S(c.game), S("slot1"), R(0), R(0)});
        EXPECT_TRUE(PendingGameChange.pending) << c.game;
        EXPECT_EQ(Text(PendingGameChange.nextGame), c.expected) << c.game;
        EXPECT_EQ(Text(PendingGameChange.returnGame), "/games/first.win") << c.game;
        // The folder given as "slot1" is resolved inside the save area and ends in a slash, ready
        // for a file name to be appended.
        EXPECT_EQ(Text(PendingGameChange.saveFolder), world.root / "save/slot1/") << c.game;
    }
}

// A change that cannot run its game is no change: nothing is asked of the
// restart loop, and the log says which file did not open (and, for a file
// that is no game file, why, before it).
TEST_F(PlayerFunctions, RunOfAGameThatCannotRunChangesNothingAndSaysWhichFile)
{
    // A valid game that does exist, so "../outside.win" can only be refused for its path.
    world.root.Write("outside.win", kEmptyGame);
    world.root.Write("game/notform.win", std::string(16, 'x'));
    // The length bytes 09 00 00 00 claim 9 bytes, but the file ends right after its 8-byte header,
    // so 0 follow.
    world.root.Write("game/short.win", std::string("FORM") + std::string(1, '\x09') + std::string(3, '\0'));
    world.root.Write("game/good.win", kEmptyGame);
    // A folder with a game's name: existing is not enough, it has to open as a file.
    std::filesystem::create_directories(world.root / "game/folder.win");
    struct Case {
        const char* game;
        const char* folder;
        std::string said;
    };
    // The name in the message tells how far the lookup got: a file that was not found is named as
    // the caller wrote it, one that was found but refused by its full path. In the last case the
    // game is good and the save folder is what gets named.
    const Case cases[] = {
        {"../outside.win", "slot", "Error! not allowing lookup of filename '../outside.win'\n"
                                   "ERROR!!! :: Failed to open file: ../outside.win\n"},
        {"missing.win", "slot", "ERROR!!! :: Failed to open file: missing.win\n"},
        {"folder.win", "slot", "ERROR!!! :: Failed to open file: folder.win\n"},
        {"", "slot", "ERROR!!! :: Failed to open file: \n"},
        {"notform.win", "slot", "Game data error in chunk FORM: the file does not begin with \"FORM\"\n"
                                "ERROR!!! :: Failed to open file: " + (world.root / "game/notform.win") + "\n"},
        {"short.win", "slot", "Game data error in chunk FORM: the container says 9 bytes follow its header but "
                              "the file holds 0\nERROR!!! :: Failed to open file: " +
                                  (world.root / "game/short.win") + "\n"},
        {"good.win", "../elsewhere", "ERROR!!! :: Failed to open file: ../elsewhere\n"},
    };
    for (const Case& c : cases) {
        testgames::CapturedLog log;
        Call("kvw_player_run", {S(c.game), S(c.folder), R(0), R(0)});
        // Relies on the flag being false at the start, which the tear-down of the test before
        // ensures; no case here may set it.
        EXPECT_FALSE(PendingGameChange.pending) << c.game;
        EXPECT_NE(log.Text().find(c.said), std::string::npos) << c.game << ": " << log.Text();
    }
    // A refused save folder must not be created on the way either.
    EXPECT_FALSE(std::filesystem::exists(world.root / "elsewhere"));
}

TEST_F(PlayerFunctions, RestartFlagAndLaunchArguments)
{
    // The built-in reports the opposite of FirstRun: true gives 0 and false gives 1.
    FirstRun = true;
    EXPECT_EQ(Num("kvw_player_restarted"), 0);
    FirstRun = false;
    EXPECT_EQ(Num("kvw_player_restarted"), 1);
    // LaunchArguments is still null here, and scripts get an empty string for it.
    EXPECT_EQ(Str("kvw_player_launch_args"), "");
    Runner_ReplaceText(&LaunchArguments, "level=3");
    EXPECT_EQ(Str("kvw_player_launch_args"), "level=3");
}
}  // namespace

}  // namespace QS_FILE_ID
