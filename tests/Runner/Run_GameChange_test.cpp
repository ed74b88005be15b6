// Game changes through the real runner, to every kind of name: one whose
// game cannot run changes nothing and the game goes on where it was; one
// whose game runs runs it and then the first game again; a game that cannot
// start ends the runner with exit code 1 and its reason. No pass starts the
// first game again for a game that did not run.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "gamedata/FormWriter.h"
#include "support/GameCode.h"
#include "support/GameFiles.h"
#include "support/GameRuns.h"
#include "support/ProcessRun.h"
#include "support/TempFolder.h"

namespace QS_FILE_ID {

namespace {
using namespace gamecode;

// A game of one object with these create and step events.
std::vector<uint8_t> GameOf(const std::string& create, const std::string& step = "")
{
    testgames::BytecodeGameParts game;
    const int32_t created = game.code.Add("gml_Object_obj_main_Create_0", create);
    EXPECT_GE(created, 0) << game.code.Error();
    game.events[0] = {{0, created}};
    if (!step.empty()) {
        const int32_t stepped = game.code.Add("gml_Object_obj_main_Step_0", step);
        EXPECT_GE(stepped, 0) << game.code.Error();
        game.events[3] = {{0, stepped}};
    }
    return testgames::WriteBytecodeGame(game);
}

// The first game: run again after a change, it says so and ends; else it
// keeps a value, asks for the change (then code, such as deleting the game
// it changes to), and from then on counts its steps, ending at the second.
std::vector<uint8_t> ChangingGame(const std::string& name, const std::string& then)
{
    const std::string create = Call("kvw_player_restarted", {}) + "conv.v.b\nbt again\n" +
                               Set("mark", Number(7)) + Set("steps", Number(0)) +
                               Do("kvw_player_run", {Text(name), Text("slot"), Number(0), Number(0)}) + then +
                               Do("show_debug_message", {Text("asked")}) + "b done\nagain:\n" +
                               Do("show_debug_message", {Text("first game again")}) + Do("game_end", {}) +
                               "done:\n";
    const std::string step = Set("steps", Var("steps") + Number(1) + "add.v.v\n") +
                             Do("show_debug_message", {SpaceJoined({Text("step"), Var("steps"), Text("mark"),
                                                                    Var("mark")})}) +
                             IfEqual(Var("steps"), Number(2), Do("game_end", {}));
    return GameOf(create, step);
}

std::vector<uint8_t> Bytes(const std::string& text)
{
    return std::vector<uint8_t>(text.begin(), text.end());
}

// A header that passes for a game file of its size, over a chunk that runs
// past the end of the file: found only when the game loads.
const std::string kDamagedPastItsHeader = std::string("FORM\x08\0\0\0GEN8\x64\0\0\0", 16);

// The game folder dir lies in root, so that "../outside.win" names a game
// there, above the game's folder and its save area.
struct Place {
    TempFolder root;
    TempFolder dir{root.Path()};
    Place()
    {
        const std::vector<uint8_t> child = GameOf(Do("show_debug_message", {Text("child runs")}) +
                                                  Do("game_end", {}));
        EXPECT_TRUE(gamedata::WriteFile(root / "outside.win", child));
        EXPECT_TRUE(gamedata::WriteFile(dir / "child.win", child));
        EXPECT_TRUE(gamedata::WriteFile(dir / "notform.win", Bytes(std::string(64, 'x'))));
        EXPECT_TRUE(gamedata::WriteFile(dir / "cut.win", std::vector<uint8_t>(child.begin(), child.end() - 10)));
        EXPECT_TRUE(gamedata::WriteFile(dir / "deep.win", Bytes(kDamagedPastItsHeader)));
        EXPECT_TRUE(gamedata::WriteFile(dir / "nofunction.win", GameOf(Do("no_such_function", {}))));
        std::filesystem::create_directories(dir / "folder.win");
        std::filesystem::create_directories(dir / "save/Game");
        EXPECT_TRUE(gamedata::WriteFile(dir / "save/Game/gone.win", child));
    }
    ProcessRun Run(const std::vector<uint8_t>& game, const std::string& options)
    {
        ProcessWait wait;
        wait.ceilingSeconds = 120;  // a pass that loops runs until this ends it
        return testgames::RunGame(dir, game,
                                  "-headless -output " + ShellQuote(dir / "out.log") + " -debugoutput " +
                                      ShellQuote(dir / "debug.log") + " " + options,
                                  QS_RUNNER_PATH, "", wait);
    }
    // The game's lines, then the runner's.
    std::string Logs() const { return dir.Read("out.log") + dir.Read("debug.log"); }
};

struct Name {
    const char* name;
    int exitCode;          // the process's
    const char* said;      // a line of the output log that tells what happened
    bool runs;             // the game changed to runs, then the first game again
};
}  // namespace

TEST(RunGameChange, AChangeThatCannotRunItsGameChangesNothingAndNoPassLoops)
{
    const Name names[] = {
        {"../outside.win", 0, "ERROR!!! :: Failed to open file: ../outside.win\n", false},
        {"missing.win", 0, "ERROR!!! :: Failed to open file: missing.win\n", false},
        {"folder.win", 0, "ERROR!!! :: Failed to open file: folder.win\n", false},
        {"notform.win", 0, "Game data error in chunk FORM: the file does not begin with \"FORM\"\n", false},
        {"cut.win", 0, "Game data error in chunk FORM: the container says ", false},
        {"child.win", 0, "child runs\n", true},
        // Damage past the header, and code that calls what the runner lacks,
        // are found by the next pass, which ends the runner.
        {"deep.win", 1, "Game data error in chunk GEN8: payload of 100 bytes", false},
        {"nofunction.win", 1, "Unable to find function no_such_function", false},
    };
    for (const Name& n : names) {
        SCOPED_TRACE(n.name);
        Place place;
        const ProcessRun run = place.Run(ChangingGame(n.name, ""), "");
        const std::string log = place.Logs();
        EXPECT_EQ(run.exitCode, n.exitCode) << run.Describe() << log;
        EXPECT_NE(log.find(n.said), std::string::npos) << log;
        EXPECT_EQ(Occurrences(log, "first game again\n"), n.runs ? 1u : 0u) << log;
        // The game went on where it was, with what it held.
        if (n.exitCode == 0 && !n.runs) EXPECT_EQ(Occurrences(log, "step 2 mark 7\n"), 1u) << log;
    }
}

// A game changed to that is gone by the next pass: the runner ends with the
// message of a game not found, and the first game does not start again.
TEST(RunGameChange, AGameGoneBeforeItsPassEndsTheRunner)
{
    Place place;
    const ProcessRun run = place.Run(ChangingGame("gone.win", Do("file_delete", {Text("gone.win")})), "");
    const std::string log = place.Logs();
    EXPECT_EQ(run.exitCode, 1) << run.Describe() << log;
    EXPECT_NE(log.find("Unable to find game!!: " + (place.dir / "save/Game/gone.win") +
                       " (cannot be read: No such file or directory)\n"),
              std::string::npos)
        << log;
    EXPECT_EQ(Occurrences(log, "first game again\n"), 0u) << log;
}

// The game of -exit, run when the first ends: one that cannot run ends the
// runner with its reason; none starts the first game again.
TEST(RunGameChange, TheExitOptionsGameThatCannotRunEndsTheRunner)
{
    const Name names[] = {
        {"missing.win", 1, "Unable to find game!!: ", false},
        {"folder.win", 1, "Unable to find game!!: ", false},
        {"notform.win", 1, "Game data error in chunk FORM: the file does not begin with \"FORM\"\n", false},
        {"deep.win", 1, "Game data error in chunk GEN8: payload of 100 bytes", false},
        {"child.win", 0, "child runs\n", true},
    };
    const std::vector<uint8_t> first = GameOf(Do("show_debug_message", {Text("first game")}) + Do("game_end", {}));
    for (const Name& n : names) {
        SCOPED_TRACE(n.name);
        Place place;
        const ProcessRun run = place.Run(first, std::string("-exit ") + n.name);
        const std::string log = place.Logs();
        EXPECT_EQ(run.exitCode, n.exitCode) << run.Describe() << log;
        EXPECT_NE(log.find(n.said), std::string::npos) << log;
        EXPECT_EQ(Occurrences(log, "first game\n"), 1u) << log;
    }
}

}  // namespace QS_FILE_ID
