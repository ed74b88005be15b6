// The instances a persistent room keeps while another room runs take no part
// in the room that runs, whatever the room's last events did to them, and the
// rooms destroyed at the game's end run their Clean Up events safely. Each
// row is a game of layers run by the real runner: the controller (obj_main,
// persistent, in the persistent room 0) makes X (obj_x) there, goes at its
// first step to a room added at run time, and comes back:
//
//   step 1  room_goto(away); room 0's Room End event runs the row's code
//   step 2  in away: the row's code
//   step 3  shows "AWAY ..."; room_goto(0)
//   step 4  back in room 0: the row's code
//   step 5  shows "BACK ..."; game_end
//
// Each line shows instance_number(obj_x), instance_number(obj_y),
// instance_exists(X), instance_count and whether X's step event ran in away.
#include <gtest/gtest.h>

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

constexpr int kObjX = 1, kObjY = 2, kObjZ = 3;

std::string SetSelf(const std::string& field, double value)
{
    return Number(value) + "pop.v.v self.@" + field + "\n";
}

std::string Shown(const std::string& label)
{
    return Do("show_debug_message",
              {Text(label + " ") + SpaceJoined({Call("instance_number", {Number(kObjX)}),
                                                Call("instance_number", {Number(kObjY)}),
                                                Call("instance_exists", {Var("x")}), "push.v self.@instance_count\n",
                                                Var("xsteps") + Number(0) + "set.v.v gt\nconv.b.v\n"}) +
                   "add.v.v\n"});
}

struct Row {
    const char* name;
    std::string (*create)();   // after X is made
    std::string (*roomEnd)();  // room 0's Room End event, when the game leaves it
    std::string (*away)();
    std::string (*back)();
    std::vector<std::string> shown;
};

std::string Nothing() { return ""; }

const Row kRows[] = {
    {"deactivated in the Room End event: it stays, deactivated, with its room; the next room cannot activate it",
     Nothing, [] { return Do("instance_deactivate_object", {Var("x")}); },
     [] { return Do("instance_activate_object", {Var("x")}); },
     [] { return Do("instance_activate_object", {Var("x")}); },
     {"AWAY 0 0 0 1 0", "BACK 1 0 1 2 0"}},
    {"persistent, deactivated, and activated in the Room End event: it is carried along",
     [] { return WithTarget(Var("x"), SetSelf("persistent", 1)) + Do("instance_deactivate_object", {Var("x")}); },
     [] { return Do("instance_activate_object", {Var("x")}); }, Nothing, Nothing,
     {"AWAY 1 0 1 2 1", "BACK 1 0 1 2 1"}},
    {"changed into obj_y in the Room End event: neither object finds it in the next room",
     Nothing, [] { return WithTarget(Var("x"), Do("instance_change", {Number(kObjY), Number(0)})); }, Nothing,
     Nothing, {"AWAY 0 0 0 1 0", "BACK 0 1 1 2 0"}},
    {"a persistent away holding Z (whose Clean Up shows what it finds) at the game's end in room 0, persistent too",
     Nothing, Nothing,
     [] {
         return SetSelf("room_persistent", 1) +
                Do("instance_create_depth", {Number(0), Number(0), Number(0), Number(kObjZ)});
     },
     Nothing, {"AWAY 0 0 0 2 0", "BACK 1 0 1 2 0", "CLEANUP 0 0"}},
};

std::vector<uint8_t> RowGame(const Row& row)
{
    testgames::BytecodeGameParts game;
    game.layerMode = true;
    gamedata::ObjectEntry x, y, z;
    x.name = "obj_x";
    x.events[3] = {{0, game.code.Add("gml_Object_obj_x_Step_0",
                                     IfEqual("push.v self.@room\n", Var("away"),
                                             Set("xsteps", Var("xsteps") + Number(1) + "add.v.v\n")))}};
    y.name = "obj_y";
    z.name = "obj_z";
    // What a Clean Up event of a room destroyed with the game finds: the
    // instances counted, and those a with-block over all visits.
    z.events[12] = {{0, game.code.Add("gml_Object_obj_z_CleanUp_0",
                                      Set("seen", Number(0)) +
                                          WithTarget(Number(-3), Set("seen", Var("seen") + Number(1) + "add.v.v\n")) +
                                          Do("show_debug_message",
                                             {Text("CLEANUP ") + SpaceJoined({"push.v self.@instance_count\n",
                                                                              Var("seen")}) +
                                              "add.v.v\n"}))}};
    game.moreObjects = {x, y, z};
    const auto on = [](int k, const std::string& code) { return IfEqual(Var("k"), Number(k), code); };
    const int32_t made = game.code.Add(
        "gml_Object_obj_main_Create_0",
        SetSelf("persistent", 1) + SetSelf("room_persistent", 1) + Set("k", Number(0)) + Set("xsteps", Number(0)) +
            Set("away", Call("room_add", {})) +
            Set("x", Call("instance_create_depth", {Number(0), Number(0), Number(0), Number(kObjX)})) + row.create());
    const int32_t stepped =
        game.code.Add("gml_Object_obj_main_Step_0",
                      Set("k", Var("k") + Number(1) + "add.v.v\n") + on(1, Do("room_goto", {Var("away")})) +
                          on(2, row.away()) + on(3, Shown("AWAY") + Do("room_goto", {Number(0)})) +
                          on(4, row.back()) + on(5, Shown("BACK") + Do("game_end", {})));
    const int32_t ended = game.code.Add("gml_Object_obj_main_Other_5", on(1, row.roomEnd()));
    EXPECT_GE(made, 0) << game.code.Error();
    EXPECT_GE(stepped, 0) << game.code.Error();
    EXPECT_GE(ended, 0) << game.code.Error();
    game.events[0] = {{0, made}};
    game.events[3] = {{0, stepped}};
    game.events[7] = {{5, ended}};
    return testgames::WriteBytecodeGame(game);
}
}  // namespace

TEST(RunRoomLeftTable, APersistentRoomsInstancesStayWithItWhateverItsLastEventsDid)
{
    std::vector<std::vector<uint8_t>> games;
    for (const Row& row : kRows) games.push_back(RowGame(row));
    std::vector<TempFolder> dirs(games.size());
    const std::vector<ProcessRun> runs = testgames::RunSideBySide(
        games.size(), [&](size_t i) { return testgames::RunLogged(dirs[i], games[i]); });
    for (size_t i = 0; i < games.size(); ++i) {
        SCOPED_TRACE(kRows[i].name);
        EXPECT_EQ(runs[i].exitCode, 0) << runs[i].Describe();
        std::vector<std::string> shown;
        for (const char* mark : {"AWAY ", "BACK ", "CLEANUP "})
            for (std::string line : runs[i].Lines(mark)) {
                while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
                shown.push_back(line);
            }
        EXPECT_EQ(shown, kRows[i].shown) << runs[i].output;
    }
}

}  // namespace QS_FILE_ID
