// Instances following a path through the real runner: a path whose length
// the speed divides reaches its ends exactly, and a copy of an instance on a
// relative path goes on beside its source. quillstep_plain runs a game whose
// walkers (object 1) start a path in their create event and say where they
// are at each End Of Path event.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/GameCode.h"
#include "support/GameFiles.h"
#include "support/GameRuns.h"
#include "support/ProcessRun.h"
#include "support/TempFolder.h"

namespace QS_FILE_ID {

namespace {
using namespace gamecode;

struct Walker {
    int row;
    double speed;
    int endAction;  // 0 stop, 1 restart, 2 continue, 3 reverse
    int x, y;       // where it starts its path, relative to it
};

// The game: obj_main lays the path (0, 0) - (64, 0) in global p, makes a
// walker for each row and ends the game at its 60th step, which it counts
// in global n. Each walker starts the path relative to where it is; the walker
// of row 4 copies itself once at x = 220. An End Of Path event shows
// "end <row> <n> <x> <y>".
std::vector<uint8_t> PathGame(const std::vector<Walker>& walkers)
{
    std::string create = Set("n", Number(0)) + Set("copied", Number(0)) + Set("p", Call("path_add", {})) +
                         Do("path_set_closed", {Var("p"), Number(0)}) +
                         Do("path_add_point", {Var("p"), Number(0), Number(0), Number(100)}) +
                         Do("path_add_point", {Var("p"), Number(64), Number(0), Number(100)});
    for (const Walker& w : walkers)
        create += Set("row", Number(w.row)) + Set("speed", Number(w.speed)) + Set("action", Number(w.endAction)) +
                  Do("instance_create", {Number(w.x), Number(w.y), Number(1)});
    const std::string step = Set("n", Var("n") + Number(1) + "add.v.v\n") + Var("n") + Number(60) +
                             "set.v.v lt\nbt running\n" + Do("game_end", {}) + "running:\n";
    const std::string walkerCreate = Var("row") + "pop.v.v self.$row\n" +
                                     Do("path_start", {Var("p"), Var("speed"), Var("action"), Number(0)});
    const std::string walkerStep = "push.v self.$row\n" + Number(4) + "set.v.v eq\nbf over\n" + "push.v self.@x\n" +
                                   Number(220) + "set.v.v eq\nbf over\n" + Var("copied") + Number(0) +
                                   "set.v.v eq\nbf over\n" + Set("copied", Number(1)) +
                                   Do("instance_copy", {Number(0)}) + "over:\n";
    const auto field = [](const std::string& value) { return Text(" ") + "add.v.v\n" + value + "call.i @string 1\nadd.v.v\n"; };
    const std::string ended = Do("show_debug_message", {Text("end") + field("push.v self.$row\n") + field(Var("n")) +
                                                        field("push.v self.@x\n") + field("push.v self.@y\n")});

    testgames::BytecodeGameParts game;
    testgames::CodeBuilder& code = game.code;
    game.events[0] = {{0, code.Add("gml_Object_obj_main_Create_0", create)}};
    game.events[3] = {{0, code.Add("gml_Object_obj_main_Step_0", step)}};
    gamedata::ObjectEntry walker;
    walker.name = "obj_walker";
    walker.events[0] = {{0, code.Add("gml_Object_obj_walker_Create_0", walkerCreate)}};
    walker.events[3] = {{0, code.Add("gml_Object_obj_walker_Step_0", walkerStep)}};
    walker.events[7] = {{8, code.Add("gml_Object_obj_walker_Other_8", ended)}};
    game.moreObjects = {walker};
    EXPECT_EQ(code.Error(), "");
    return testgames::WriteBytecodeGame(game);
}

// The End Of Path lines of each row, "<n> <x> <y>" each.
std::map<int, std::vector<std::string>> Ends(const std::string& log)
{
    std::map<int, std::vector<std::string>> ends;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("end ", 0) != 0) continue;
        std::istringstream fields(line.substr(4));
        int row = 0;
        fields >> row;
        std::string rest;
        std::getline(fields, rest);
        ends[row].push_back(rest.substr(1));
    }
    return ends;
}
}  // namespace

// The path is 16 steps long at speed 4. Moving backward, position 0 is the
// end the walker moves toward: one End Of Path there, then the end action
// from that end. Reverse turns it round at 0 as at 1; restart puts it back
// on the last point; continue lays the path again to the left, without a
// jump. A copy of the walker on its relative path goes on beside it.
TEST(RunPathEnds, AnEndReachedExactlyRunsItsActionOnceAndACopyKeepsItsPathOrigin)
{
    TempFolder dir;
    const ProcessRun run = testgames::RunGame(dir,
                                              PathGame({{1, 4, 3, 0, 10},
                                                        {2, -4, 1, 0, 20},
                                                        {3, -4, 2, 0, 30},
                                                        {4, 4, 0, 200, 150}}),
                                              "-output " + ShellQuote(dir / "out.log"));
    const std::string log = dir.Read("out.log");
    EXPECT_EQ(run.exitCode, 0) << run.Describe() << log;
    const std::map<int, std::vector<std::string>> ends = Ends(log);
    const std::map<int, std::vector<std::string>> expected = {
        {1, {"16 64 10", "32 0 10", "48 64 10"}},
        {2, {"16 64 20", "32 64 20", "48 64 20"}},
        {3, {"16 0 30", "32 -64 30", "48 -128 30"}},
        {4, {"16 264 150", "16 264 150"}},
    };
    EXPECT_EQ(ends, expected) << log;
}

}  // namespace QS_FILE_ID
