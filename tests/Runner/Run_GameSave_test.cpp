// Saved games through quillstep_plain: a game saves itself, changes, loads
// the save back and shows what it holds in the next step, whatever buffer
// (kind, alignment, offset, a wrap across the end) or file carries the save.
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

enum Kind { kFixed = 0, kGrow = 1, kWrap = 2, kFile = -1 };

struct Road {
    const char* what;
    Kind kind;
    int size;
    int alignment;  // as given to buffer_create
    int grid;       // the alignment the buffer takes
    int start;      // where the save begins: a u8 written first when 1, else a seek
};

std::string BufferOf(size_t k) { return Var("b" + std::to_string(k)); }

// Loads the save of road k: from its file, or from its buffer at the place it began.
std::string LoadCode(const Road& road, size_t k)
{
    if (road.kind == kFile) return Do("game_load", {Text("slot.sav")});
    return Do("buffer_seek", {BufferOf(k), Number(0), Number(road.start)}) + Do("game_load_buffer", {BufferOf(k)});
}

// One run tries every road in turn. The create event makes every buffer
// (a saved game holds their ids), then saves the game with g = 5 and a
// virtual key into each road, sets g = 9 and queues the load of the first.
// Each step shows, for the road whose load has just been applied, g and the
// marker that begins its save on its buffer's grid, sets g = 9 again and
// queues the next road's load. The number of the road lives in a buffer,
// which a load leaves alone.
std::string RunRoads(const std::vector<Road>& roads)
{
    std::string create = Set("g", Number(5)) +
                         Do("virtual_key_add", {Number(1), Number(2), Number(30), Number(40), Number(65)}) +
                         Set("c", Call("buffer_create", {Number(1), Number(kFixed), Number(1)}));
    std::string save, step = Set("i", Call("buffer_peek", {Var("c"), Number(0), Number(1)}));
    for (size_t k = 0; k < roads.size(); ++k) {
        const Road& road = roads[k];
        const std::string name = "case " + std::to_string(k) + ": ";
        std::string shown;
        if (road.kind == kFile) {
            save += Do("game_save", {Text("slot.sav")});
            shown = Show(name + "g=", Var("g"));
        } else {
            create += Set("b" + std::to_string(k), Call("buffer_create", {Number(road.size), Number(road.kind),
                                                                          Number(road.alignment)}));
            save += road.start == 1 ? Do("buffer_write", {BufferOf(k), Number(1), Number(7)})
                                    : Do("buffer_seek", {BufferOf(k), Number(0), Number(road.start)});
            save += Do("game_save_buffer", {BufferOf(k)});
            const int marker = (road.start + road.grid - 1) / road.grid * road.grid;
            // name + "g=" + string(g) + " marker=" + string(buffer_peek(b, marker, buffer_s32))
            shown = Do("show_debug_message", {Text(name + "g=") + Var("g") + "call.i @string 1\nadd.v.v\n" +
                                              Text(" marker=") + "add.v.v\n" +
                                              Call("buffer_peek", {BufferOf(k), Number(marker), Number(6)}) +
                                              "call.i @string 1\nadd.v.v\n"});
        }
        const std::string next = k + 1 < roads.size() ? LoadCode(roads[k + 1], k + 1) : Do("game_end", {});
        const std::string skip = "skip" + std::to_string(k);
        step += Var("i") + Number(static_cast<double>(k)) + "set.v.v eq\nbf " + skip + "\n" + shown +
                Set("g", Number(9)) + Do("buffer_poke", {Var("c"), Number(0), Number(1), Number(k + 1.0)}) + next +
                skip + ":\n";
    }
    create += save + Set("g", Number(9)) + LoadCode(roads[0], 0);

    testgames::BytecodeGameParts game;
    const int32_t createIndex = game.code.Add("gml_Object_obj_main_Create_0", create);
    const int32_t stepIndex = game.code.Add("gml_Object_obj_main_Step_0", step);
    EXPECT_GE(createIndex, 0) << game.code.Error();
    EXPECT_GE(stepIndex, 0) << game.code.Error();
    game.events[0] = {{0, createIndex}};
    game.events[3] = {{0, stepIndex}};
    TempFolder dir;
    const ProcessRun run = testgames::RunLogged(dir, testgames::WriteBytecodeGame(game));
    EXPECT_EQ(run.exitCode, 0) << run.Describe();
    return run.output;
}
}  // namespace

TEST(RunGameSave, ASaveLoadsBackFromAFileAndFromABufferOfAnyAlignmentAnywhere)
{
    // A wrap buffer whose size is no multiple of the grid, the save begun
    // 40 bytes before its end, so the save runs on at its start.
    constexpr int kWrapSize = 400003;
    const std::vector<Road> roads = {
        {"file", kFile, 0, 1, 1, 0},
        {"grow, alignment 1", kGrow, 1, 1, 1, 0},
        {"grow, alignment 2", kGrow, 1, 2, 2, 0},
        {"grow, alignment 4", kGrow, 1, 4, 4, 0},
        {"grow, alignment 8", kGrow, 1, 8, 8, 0},
        {"grow, alignment 16", kGrow, 1, 16, 16, 0},
        {"grow, alignment 32", kGrow, 1, 32, 32, 0},
        {"grow, alignment 64", kGrow, 1, 64, 64, 0},
        {"grow, alignment 128", kGrow, 1, 128, 128, 0},
        {"grow, alignment 256", kGrow, 1, 256, 256, 0},
        {"grow, alignment 3, taken as 4", kGrow, 1, 3, 4, 0},
        {"grow, alignment 600, taken as 128", kGrow, 1, 600, 128, 0},
        {"grow, alignment 8, after a byte", kGrow, 1, 8, 8, 1},
        {"grow, alignment 16, after a byte", kGrow, 1, 16, 16, 1},
        {"fixed, alignment 8, at 100", kFixed, 200000, 8, 8, 100},
        {"fixed, alignment 16", kFixed, 200000, 16, 16, 0},
        {"wrap, alignment 1, across the end", kWrap, kWrapSize, 1, 1, kWrapSize - 40},
        {"wrap, alignment 8, across the end", kWrap, kWrapSize, 8, 8, kWrapSize - 40},
        {"wrap, alignment 16, across the end", kWrap, kWrapSize, 16, 16, kWrapSize - 40},
    };
    const std::string log = RunRoads(roads);
    for (size_t k = 0; k < roads.size(); ++k) {
        const std::string line = "case " + std::to_string(k) + ": g=5" + (roads[k].kind == kFile ? "" : " marker=851");
        EXPECT_NE(log.find(line + "\n"), std::string::npos) << roads[k].what << " in\n" << log;
    }
    EXPECT_EQ(log.find("WARNING: Game load failed"), std::string::npos) << log;
}

}  // namespace QS_FILE_ID
