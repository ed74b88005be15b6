// Antialiasing levels asked through display_reset, in a game file run by the
// real runner: a level is used only where the device has that sample count
// (the bits display_aa reports); any other level gives a plain target.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>

#include "support/GameCode.h"
#include "support/GameFiles.h"
#include "support/GameRuns.h"
#include "support/ProcessRun.h"
#include "support/TempFolder.h"

namespace QS_FILE_ID {

namespace {
using namespace gamecode;
}  // namespace

// Each level draws a white triangle on black into a new surface; the pixel
// read lies half in it, its centre on the edge: multisampled it is grey,
// plain it is black or white.
TEST(RunAntialiasTable, OnlyTheSampleCountsTheDeviceHasMultisample)
{
    std::string code = Show("AA ", Var("aa_mask"));
    for (int level = 0; level <= 8; ++level)
        code += Do("display_reset", {Number(level), Number(0)}) +
                Set("s", Call("surface_create", {Number(16), Number(16)})) + Do("surface_set_target", {Var("s")}) +
                Do("draw_clear_alpha", {Number(0), Number(1)}) + Do("draw_primitive_begin", {Number(4)}) +
                Do("draw_vertex_colour", {Number(0), Number(0), Number(0xFFFFFF), Number(1)}) +
                Do("draw_vertex_colour", {Number(8), Number(0), Number(0xFFFFFF), Number(1)}) +
                Do("draw_vertex_colour", {Number(0), Number(8), Number(0xFFFFFF), Number(1)}) +
                Do("draw_primitive_end", {}) + Do("surface_reset_target", {}) +
                Show("LEVEL " + std::to_string(level) + " ",
                     Call("surface_getpixel", {Var("s"), Number(3), Number(4)})) +
                Do("surface_free", {Var("s")});
    testgames::BytecodeGameParts game;
    const int32_t create = game.code.Add("gml_Object_obj_main_Create_0",
                                         Set("aa_mask", "pushb @display_aa\n") + code + Do("game_end", {}));
    ASSERT_GE(create, 0) << game.code.Error();
    game.events[0] = {{0, create}};
    TempFolder dir;
    const ProcessRun run = testgames::RunGame(dir, testgames::WriteBytecodeGame(game),
                                              "-headless -output " + ShellQuote(dir / "out.log"));
    ASSERT_EQ(run.exitCode, 0) << run.Describe();

    int mask = -1;
    std::map<int, long> pixels;
    std::istringstream log(dir.Read("out.log"));
    for (std::string line; std::getline(log, line);) {
        if (line.rfind("AA ", 0) == 0) mask = std::stoi(line.substr(3));
        if (line.rfind("LEVEL ", 0) == 0) pixels[std::stoi(line.substr(6))] = std::stol(line.substr(8));
    }
    ASSERT_GE(mask, 0) << dir.Read("out.log");
    EXPECT_EQ(mask & ~(2 | 4 | 8 | 16), 0) << "only sample counts";
    ASSERT_EQ(pixels.size(), 9u) << dir.Read("out.log");
    int multisampled = 0;
    for (const auto& [level, pixel] : pixels) {
        const bool count = level == 2 || level == 4 || level == 8;
        const bool grey = pixel != 0 && pixel != 0xFFFFFF;
        EXPECT_EQ(grey, count && (mask & level) != 0) << "level " << level << " (display_aa " << mask << ") read "
                                                       << std::hex << pixel;
        multisampled += grey;
    }
    EXPECT_GT(multisampled, 0) << "the device multisamples at some count";
}

}  // namespace QS_FILE_ID
