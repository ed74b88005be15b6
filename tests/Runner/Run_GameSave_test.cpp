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

// The create event saves with g = 5 and a virtual key, sets g = 9 and
// queues the load; the step event runs after the load and shows g and, for
// a buffer, the marker that begins the save on the buffer's grid.
std::string RunRoad(const Road& road)
{
    std::string save, load;
    if (road.kind == kFile) {
        save = Do("game_save", {Text("slot.sav")});
        load = Do("game_load", {Text("slot.sav")});
    } else {
        save = Set("b", Call("buffer_create", {Number(road.size), Number(road.kind), Number(road.alignment)}));
        save += road.start == 1 ? Do("buffer_write", {Var("b"), Number(1), Number(7)})
                                : Do("buffer_seek", {Var("b"), Number(0), Number(road.start)});
        save += Do("game_save_buffer", {Var("b")});
        load = Do("buffer_seek", {Var("b"), Number(0), Number(road.start)}) + Do("game_load_buffer", {Var("b")});
    }
    const std::string create = Set("g", Number(5)) +
                               Do("virtual_key_add", {Number(1), Number(2), Number(30), Number(40), Number(65)}) +
                               save + Set("g", Number(9)) + load;
    const int marker = (road.start + road.grid - 1) / road.grid * road.grid;
    std::string step = Show("g=", Var("g"));
    if (road.kind != kFile) step += Show("marker=", Call("buffer_peek", {Var("b"), Number(marker), Number(6)}));
    step += Do("game_end", {});

    testgames::BytecodeGameParts game;
    const int32_t createIndex = game.code.Add("gml_Object_obj_main_Create_0", create);
    const int32_t stepIndex = game.code.Add("gml_Object_obj_main_Step_0", step);
    EXPECT_GE(createIndex, 0) << game.code.Error();
    EXPECT_GE(stepIndex, 0) << game.code.Error();
    game.events[0] = {{0, createIndex}};
    game.events[3] = {{0, stepIndex}};
    TempFolder dir;
    const ProcessRun run = testgames::RunGame(dir, testgames::WriteBytecodeGame(game),
                                              "-headless -output " + ShellQuote(dir / "out.log") +
                                                  " -debugoutput " + ShellQuote(dir / "debug.log"));
    EXPECT_EQ(run.exitCode, 0) << run.Describe();
    return dir.Read("out.log") + dir.Read("debug.log");
}

void ExpectLoadedBack(const Road& road)
{
    SCOPED_TRACE(road.what);
    const std::string log = RunRoad(road);
    EXPECT_NE(log.find("g=5\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("WARNING: Game load failed"), std::string::npos) << log;
    if (road.kind != kFile) {
        EXPECT_NE(log.find("marker=851\n"), std::string::npos) << log;
    }
}
}  // namespace

TEST(RunGameSave, ASaveInABufferLoadsBackAtEveryAlignment)
{
    const Road roads[] = {
        {"alignment 1", kGrow, 1, 1, 1, 0},
        {"alignment 2", kGrow, 1, 2, 2, 0},
        {"alignment 4", kGrow, 1, 4, 4, 0},
        {"alignment 8", kGrow, 1, 8, 8, 0},
        {"alignment 16", kGrow, 1, 16, 16, 0},
        {"alignment 32", kGrow, 1, 32, 32, 0},
        {"alignment 64", kGrow, 1, 64, 64, 0},
        {"alignment 128", kGrow, 1, 128, 128, 0},
        {"alignment 256", kGrow, 1, 256, 256, 0},
        {"alignment 3, taken as 4", kGrow, 1, 3, 4, 0},
        {"alignment 600, taken as 128", kGrow, 1, 600, 128, 0},
    };
    for (const Road& road : roads) ExpectLoadedBack(road);
}

TEST(RunGameSave, ASaveLoadsBackFromAFileAndFromAnyPlaceInABuffer)
{
    // A wrap buffer whose size is no multiple of the grid, the save begun
    // 40 bytes before its end, so the save runs on at its start.
    constexpr int kWrapSize = 400003;
    const Road roads[] = {
        {"file", kFile, 0, 1, 1, 0},
        {"grow, alignment 8, after a byte", kGrow, 1, 8, 8, 1},
        {"grow, alignment 16, after a byte", kGrow, 1, 16, 16, 1},
        {"fixed, alignment 8, at 100", kFixed, 200000, 8, 8, 100},
        {"fixed, alignment 16", kFixed, 200000, 16, 16, 0},
        {"wrap, alignment 1, across the end", kWrap, kWrapSize, 1, 1, kWrapSize - 40},
        {"wrap, alignment 8, across the end", kWrap, kWrapSize, 8, 8, kWrapSize - 40},
        {"wrap, alignment 16, across the end", kWrap, kWrapSize, 16, 16, kWrapSize - 40},
    };
    for (const Road& road : roads) ExpectLoadedBack(road);
}

}  // namespace QS_FILE_ID
